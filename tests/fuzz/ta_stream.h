// The TA parser fuzzer's input: a byte stream of operations, each a tag byte
// and its operands. The seed writer encodes its streams with the same tags.
#pragma once

#include <cstdint>

namespace ta_fuzz {

enum Op : uint8_t {
  kOpBlock = 0,        // 32 bytes follow
  kOpListInit = 1,
  kOpListCont = 2,
  kOpSoftReset = 3,
  kOpStartRender = 4,
  kOpAllocCtrl = 5,    // TA_ALLOC_CTRL := the 4 bytes that follow
  kOpFramebuffer = 6,  // FB_W_SOF1 := the 4 bytes that follow
  kOps = 8,            // tags are taken modulo this; 7 is a block too
};

}  // namespace ta_fuzz
