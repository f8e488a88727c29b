// Marks the functions every echoed key runs through. They share one section,
// which the link places with the other hot text, so a key that wakes the door
// after a sleep finds its code on a few pages instead of scattered over the
// whole program (each page missed in the TLB costs more than the work itself).
#pragma once

#define FOLVANE_HOT [[gnu::section(".text.hot.folvane")]]
