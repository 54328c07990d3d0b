// Batches of non-volatile writes. A change that takes many writes to a
// non-volatile memory (a VPD keyword written back dword by dword) is one
// change for the user: while a batch is open the machine keeps the written
// cells and replaces each touched state file once when the batch closes, so
// that a process that dies half-way leaves the old contents or the new ones,
// never a mixture. Batches nest; the outermost end closes it.
#pragma once

namespace plat {

void nvBatchBegin();
// Closes a level; at the outermost one the machine stores what was written:
// false when a store failed (its state file then keeps the old contents).
bool nvBatchEnd();
bool nvBatchOpen();

// For the machine: stores what a closed batch wrote; false on a failure.
using NvBatchHook = bool (*)(void* ctx);
void setNvBatchHook(NvBatchHook fn, void* ctx);

// Begins a batch for the scope; end() closes it early with its result.
class NvBatch {
public:
    NvBatch() { nvBatchBegin(); }
    ~NvBatch() { end(); }
    NvBatch(const NvBatch&) = delete;
    NvBatch& operator=(const NvBatch&) = delete;
    bool end() {
        if (!open_) return true;
        open_ = false;
        return nvBatchEnd();
    }

private:
    bool open_ = true;
};

}  // namespace plat
