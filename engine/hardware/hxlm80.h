// The LM80 hardware monitor and the adapter's sensor records built on it.
//
// Up to eight HxTwsiSensor records live in the context (Sensors,
// SensorCount, SensorState); set-up builds them per adapter family with
// names, kinds, limits and the LM80 register of each, and a record is read
// one step at a time through its ReadFn (a small state machine: the
// temperature needs a second transfer for its half degree).
//
// The LM80's formats: voltages one count per 22 mV; temperature whole
// degrees Celsius (signed) with the half degree in bit 7 of register 6;
// fans 675000 / count rpm.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;
struct HxTwsiSensor;

constexpr uint8_t kHxLm80Device = 0x28;

// Through the bit-level access: the scaled value (mV for registers
// 0x20-0x23, tenths of a degree for 0x27, else the raw byte), or -1 when the
// device did not acknowledge.
int32_t HxLm80SwRead(HxDgAdapterContext* ctx, uint8_t device, uint8_t reg);

// Tenths of a degree from the temperature byte and register 6.
int32_t HxLm80Temperature(uint8_t whole, uint32_t reg6);

// One read step through the controller (a call in state 0 completes the
// whole read and updates Value): 1, or 0 when a transfer timed out (Value
// then keeps what it held).
int HxLm80ReadSensor(HxDgAdapterContext* adapter, HxDgAdapterContext* io, HxTwsiSensor* sensor);
// The record's ReadFn result, 0 when it has none.
int HxTwsiReadSensor(HxDgAdapterContext* adapter, HxDgAdapterContext* io, HxTwsiSensor* sensor);

// Level 0 resets the records; level 1 sets the LM80 up and builds the
// records for the adapter (once: nothing when they are set up already, and
// nothing on chips 0xB6 and 0xB7). 0; 1 for any other level.
int HxTwsiInit(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int level);
