#include "platform/fakes/fake_serial_port.h"

#include <gtest/gtest.h>

#include "platform/run_time_error.h"

namespace folvane {
namespace {

struct Line {
  FakeClock clock;
  FakeSerialPort port{clock};
};

TEST(FakeSerialPort, RecordsLineEventsAndCoalescesSends) {
  Line l;
  l.port.ComSend("dropped");  // not open yet
  l.port.ComOpen(2, 0, 8, 0, 0, 2);
  l.port.SetCarrierNotice(true);
  l.port.ComSend("AT");
  l.port.ComSend("H1\r\n");
  l.port.ComSetDtr(0);
  l.clock.PauseSeconds(1);
  l.port.ComClose();
  EXPECT_EQ((std::vector<std::string>{"open 2 0", "notice on", "send ATH1\r\n", "dtr 0", "pause 1", "close"}),
            l.port.Log());
  EXPECT_EQ("ATH1\r\n", l.port.Sent());
  EXPECT_EQ(1, l.port.Opens());
}

TEST(FakeSerialPort, CallerBytesArriveAtTheirTimes) {
  Line l;
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.CallerSends("hi", 5);
  EXPECT_EQ(0, l.port.ComCharsWaiting());
  EXPECT_EQ(0, l.port.ComReadChar());
  l.clock.WaitUntil(60);
  EXPECT_DOUBLE_EQ(5, l.clock.Monotonic());
  EXPECT_EQ(1, l.port.ComCharsWaiting());
  EXPECT_EQ('h', l.port.ComReadChar());
  l.port.ComFlushInput();
  EXPECT_EQ(0, l.port.ComReadChar());
}

TEST(FakeSerialPort, CarrierLossRaisesTheNoticeOnceAndDropsSends) {
  Line l;
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.SetCarrierNotice(true);
  l.port.DropCarrierAt(30);
  EXPECT_FALSE(l.port.TakeCarrierNotice());
  EXPECT_EQ(0, l.port.ComCarrierLost());
  l.clock.WaitUntil(100);
  EXPECT_DOUBLE_EQ(30, l.clock.Monotonic());
  EXPECT_EQ(1, l.port.ComCarrierLost());
  l.port.ComSend("lost");
  EXPECT_EQ("", l.port.Sent());
  EXPECT_TRUE(l.port.TakeCarrierNotice());
  l.port.SetCarrierNotice(false);
  EXPECT_FALSE(l.port.TakeCarrierNotice());
}

TEST(FakeSerialPort, FailsOpenOnceAndShowsTheCallersScreen) {
  Line l;
  l.port.FailOpenWith(kErrDeviceIo);
  EXPECT_THROW(l.port.ComOpen(1, 0, 8, 0, 0, 2), RunTimeError);
  EXPECT_FALSE(l.port.IsOpen());
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.ComSend("\x1b[2J\x1b[3;10H\x1b[1;33mHello");
  LocalScreen caller = l.port.CallerScreen();
  EXPECT_EQ("Hello", caller.RowText(3).substr(9, 5));
  EXPECT_EQ(0x0E, caller.Attr(3, 10));
}

}  // namespace
}  // namespace folvane
