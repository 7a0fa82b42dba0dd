// Feeding either renderer's parser: blocks from heap buffers of exactly 32
// bytes (so AddressSanitizer sees a read past one), hook calls between them,
// and the parameter state both parsers share put back to zero. R is the
// renderer class; both fixtures derive from ParserFeed<R>.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include "support/ta_blocks.h"

namespace parser_test {

// Hook calls that may sit between blocks.
enum class Hook { kListInit, kListCont, kSoftReset, kStartRender };
using Step = std::variant<ta_blocks::Block, Hook>;

template <class R>
class ParserFeed {
 protected:
  static void Feed(const ta_blocks::Block& block) {
    auto buffer = std::make_unique<uint8_t[]>(kTaBlockBytes);
    std::memcpy(buffer.get(), block.data(), kTaBlockBytes);
    R::WriteTaFifo(buffer.get(), kTaBlockBytes);
  }

  static void Feed(const ta_blocks::TaStream& stream) {
    for (const ta_blocks::Block& block : stream.Blocks()) Feed(block);
  }

  static void Call(Hook hook) {
    switch (hook) {
      case Hook::kListInit:
        R::ListInit();
        break;
      case Hook::kListCont:
        R::ListCont();
        break;
      case Hook::kSoftReset:
        R::SoftReset();
        break;
      case Hook::kStartRender:
        R::StartRender();
        break;
    }
  }

  static void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (const auto* block = std::get_if<ta_blocks::Block>(&step)) {
        Feed(*block);
      } else {
        Call(std::get<Hook>(step));
      }
    }
  }

  // What neither the hooks nor Init put back: a strip's pending end, the
  // face colours, the sprite colour and the decoded corners.
  static void ClearParameterState() {
    R::bEndOfStripPending = false;
    std::memset(R::aFaceColor, 0, sizeof R::aFaceColor);
    std::memset(R::aFaceOffsetColor, 0, sizeof R::aFaceOffsetColor);
    R::uSpriteBaseColor = 0;
    std::memset(R::aDecoded, 0, sizeof R::aDecoded);
  }
};

}  // namespace parser_test
