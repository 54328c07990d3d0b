// The tests of the two devices on the adapter's serial buses: the VPD
// EEPROM (tests 601-605: its size, the programming of its read/write half,
// the write protection of its read-only half and, on request, the
// programming of the read-only half itself) and the LM80 hardware monitor
// (test 501 through the chip's TWSI controller with the TWSI-ready and LM80
// interrupts, test 502 bit by bit through the software port).
//
// Each answers 0 or its error number: 450-456 VPD, 460-469 sensors.
#pragma once

struct HxDgAdapterContext;

// The parameter SubTest picks the part: 0 all, 1 size, 2 read/write area,
// 3 read-only protection, 4 read-only area (only with VpdTstRoArea set).
int HxDgVpdTest(HxDgAdapterContext* ctx);
int HxDgSensorHwTest(HxDgAdapterContext* ctx);
int HxDgSensorSwTest(HxDgAdapterContext* ctx);
// All of the above in a row (SubTest set to 0 and left so), each after the
// previous one passed. No test number runs it.
int HxDgTwsiTests(HxDgAdapterContext* ctx);

// The error report both halves share: the number, traced when AdvancedPrint
// is on.
int HxDgI2cFail(HxDgAdapterContext* ctx, int error);
