/*
 * Each test pairs a port with its own virtual clock, scripts the caller or the carrier, moves time
 * and compares the log, the bytes sent and the bytes delivered. No real time passes, so a wait for
 * 60 that ends at 5 shows exactly which event woke it. Sends stay gathered in the port until some
 * other call writes them, so the order of calls in a test decides what the caller has seen.
 */
#include "platform/fakes/fake_serial_port.h"

#include <gtest/gtest.h>

#include "platform/run_time_error.h"

namespace folvane {
namespace {

// The port keeps a reference to the clock, so the clock must stay declared first: it is then built
// before the port and destroyed after it.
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
  // Writes the two gathered sends before its own event, which is why the log holds one "send ATH1"
  // entry ahead of "dtr 0".
  l.port.ComSetDtr(0);
  l.clock.PauseSeconds(1);
  l.port.ComClose();
  EXPECT_EQ((std::vector<std::string>{"open 2 0", "notice on", "send ATH1\r\n", "dtr 0", "pause 1", "close"}),
            l.port.Log());
  EXPECT_EQ("ATH1\r\n", l.port.Sent());
  EXPECT_EQ(1, l.port.Opens());
}

TEST(FakeSerialPort, SendsReachTheLineOnlyAtAWaitAReadALineChangeOrADrain) {
  struct Case {
    const char* name;
    void (*then)(Line&);
  } cases[] = {
      {"wait", [](Line& l) { l.clock.WaitUntil(1); }},
      {"sleep", [](Line& l) { l.clock.Sleep(1); }},
      {"pause", [](Line& l) { l.clock.PauseSeconds(1); }},
      {"read", [](Line& l) { l.port.ComReadChar(); }},
      {"look for input", [](Line& l) { l.port.ComCharsWaiting(); }},
      {"dtr", [](Line& l) { l.port.ComSetDtr(0); }},
      {"close", [](Line& l) { l.port.ComClose(); }},
      {"drain", [](Line& l) { l.port.ComDrain(); }},
      {"shutdown", [](Line& l) { l.port.ComShutdown(); }},
  };
  for (const auto& c : cases) {
    // A fresh line for each case, so bytes delivered by one trigger cannot satisfy the next.
    Line l;
    l.port.ComOpen(1, 0, 8, 0, 0, 2);
    l.port.ComSend("Sysop has exited");
    l.port.ComFlushInput();  // discarding input is no reason to write
    EXPECT_EQ("", l.port.Delivered()) << c.name;
    // Sent() counts gathered bytes too, which shows that the text is held back and not lost.
    EXPECT_EQ("Sysop has exited", l.port.Sent()) << c.name;
    c.then(l);
    EXPECT_EQ("Sysop has exited", l.port.Delivered()) << c.name;
  }
}

TEST(FakeSerialPort, GatheredSendsAreLostWhenTheCarrierGoesFirst) {
  Line l;
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.SetCarrierNotice(true);
  l.port.DropCarrierAt(5);
  l.port.ComSend("too late");
  // Advance moves time without making the port write, unlike the waits in the table above. The
  // carrier is gone at 5 exactly, so the drain finds no one to deliver to.
  l.clock.Advance(5);
  l.port.ComDrain();
  EXPECT_EQ("", l.port.Delivered());
  EXPECT_TRUE(l.port.TakeCarrierNotice());
}

TEST(FakeSerialPort, HangUpKindHostLineAndShutdownAreRecorded) {
  Line l;
  EXPECT_EQ(SerialPort::HangUpKind::kModem, l.port.LineHangUpKind());
  l.port.SetHangUpKind(SerialPort::HangUpKind::kSocket);
  EXPECT_EQ(SerialPort::HangUpKind::kSocket, l.port.LineHangUpKind());
  l.port.SetHostLine(7, true);
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  // Still gathered when ComShutdown runs, so "send bye" is logged before "shutdown".
  l.port.ComSend("bye");
  l.port.ComShutdown();
  EXPECT_EQ((std::vector<std::string>{"host line 7 telnet", "open 1 0", "send bye", "shutdown"}), l.port.Log());
}

TEST(FakeSerialPort, CallerBytesArriveAtTheirTimes) {
  Line l;
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.CallerSends("hi", 5);
  EXPECT_EQ(0, l.port.ComCharsWaiting());
  // With nothing to read the result is 0, not an error or a wait.
  EXPECT_EQ(0, l.port.ComReadChar());
  l.clock.WaitUntil(60);
  EXPECT_DOUBLE_EQ(5, l.clock.Monotonic());
  // Both bytes have arrived, yet the answer is 1: it says whether input waits, not how much.
  EXPECT_EQ(1, l.port.ComCharsWaiting());
  EXPECT_EQ('h', l.port.ComReadChar());
  l.port.ComFlushInput();
  EXPECT_EQ(0, l.port.ComReadChar());
}

// With the codec on, the log and what was sent hold wire bytes, and the door
// reads decoded ones; a wait does not sleep while decoded bytes are unread.
TEST(FakeSerialPort, SpeaksThroughTheLineCodec) {
  Line l;
  // Must come before ComOpen, since the codec setting counts from the next open.
  l.port.SetLineCodec(true, LineCharset::kUtf8);
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.ComSend("\xcd");
  // C3 A9 is one character, read below as 0x82. FF FB 18 is a telnet offer of option 24, which is
  // taken out and refused. The literal is split because "\x18a" would be read as one escape.
  l.port.CallerSends("\xc3\xa9\xff\xfb\x18" "a", 5);
  l.clock.WaitUntil(60);
  EXPECT_DOUBLE_EQ(5, l.clock.Monotonic());
  EXPECT_EQ(0x82, l.port.ComReadChar());
  l.clock.WaitUntil(60);
  EXPECT_DOUBLE_EQ(5, l.clock.Monotonic()) << "an unread 'a' waits";
  EXPECT_EQ('a', l.port.ComReadChar());
  l.port.CallerSends("\xe2\x95");
  l.port.ComFlushInput();
  // Without the flush, E2 95 90 would decode to 0xCD. With the first two bytes forgotten, 90 alone
  // yields nothing and 'z' comes next.
  l.port.CallerSends("\x90z");
  EXPECT_EQ('z', l.port.ComReadChar()) << "the flush took half a character with it";
  l.port.ComClose();
  // The length is given because the bytes include zeros; without it the string would end after 8
  // of the 12.
  const std::string opening("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12);
  EXPECT_EQ(opening + "\u2550" + "\xff\xfe\x18", l.port.Delivered());
  EXPECT_EQ((std::vector<std::string>{"open 1 0", "send " + l.port.Delivered(), "flush", "close"}), l.port.Log());
}

TEST(FakeSerialPort, CarrierLossRaisesTheNoticeOnceAndDropsSends) {
  Line l;
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.SetCarrierNotice(true);
  l.port.DropCarrierAt(30);
  EXPECT_FALSE(l.port.TakeCarrierNotice());
  EXPECT_EQ(0, l.port.ComCarrierLost());
  // The carrier drop ends the wait at 30, as arriving input would.
  l.clock.WaitUntil(100);
  EXPECT_DOUBLE_EQ(30, l.clock.Monotonic());
  EXPECT_EQ(1, l.port.ComCarrierLost());
  l.port.ComSend("lost");
  // Once the carrier is gone a send is not even gathered, so Sent() is empty as well as
  // Delivered().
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
  // Succeeds without clearing the error code, as a scripted failure is used up by one open.
  l.port.ComOpen(1, 0, 8, 0, 0, 2);
  l.port.ComSend("\x1b[2J\x1b[3;10H\x1b[1;33mHello");
  LocalScreen caller = l.port.CallerScreen();
  // RowText is indexed from 0 and screen columns count from 1, so column 10 is index 9.
  EXPECT_EQ("Hello", caller.RowText(3).substr(9, 5));
  // Bold (8) plus yellow, which is 6 in PC colours, on black gives 0x0E.
  EXPECT_EQ(0x0E, caller.Attr(3, 10));
}

}  // namespace
}  // namespace folvane
