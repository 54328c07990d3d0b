// Interrupt and hardware-error polling. The engine never takes interrupts: it
// reads the adapter's source registers ("IRQ source" 0x0008, "HW error IRQ
// source" 0x0010) and acknowledges what it finds at the register that owns the
// condition.
//
// hxdgirq.cpp: the hardware-error check after a run (error numbers 920-929)
// and the poll the loopback and checksum tests call while frames move.
// hxdglet2_irq.cpp: the wait for expected interrupt bits with its fixed
// acknowledge table. hxdglet2_irqtest.cpp: test 708 (software interrupt and
// the list-element units' refusal of invalid opcodes).
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Reads the hardware-error source once and acknowledges every condition it
// shows; the error number of the last condition found (920-929), 0 for none.
// The numbers are results: the caller decides whether its test fails.
int HxDgCheckHwErrors(HxDgAdapterContext* ctx);

// For each port with StatCheckPending set: once the port's largest-frame
// transmit counter is not 0, runs HxDgCheckHwErrors (result not kept) and
// clears the flag.
void HxDgPollHwErrors(HxDgAdapterContext* ctx);

// Waits up to `seconds` calendar seconds for the bits in *irq ("IRQ source")
// and *hwe ("HW error IRQ source"); bits that arrive are removed from the two
// words (interrupt bits acknowledged as they arrive). 0 when all came, 1
// when some are still expected (they stay in the words).
int HxDgWaitIrq(HxDgAdapterContext* ctx, uint32_t seconds, uint32_t* irq, uint32_t* hwe);

// Test 708: 0, 635 (no software interrupt) or 636 (a list-element unit
// accepted an element it must refuse). Skipped (0) on descriptor-ring chips.
int HxDgIrqLeTest(HxDgAdapterContext* ctx);

// Uncorrectable PCI Express errors seen by HxDgWaitIrq in this process.
uint32_t HxDgPexUncorrectableCount();
