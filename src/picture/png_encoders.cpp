// The PNG encoder threads.
#include "picture/png_encoders.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "base/platform.h"

namespace cavalith {

bool DrawPngOf(const PictureSources& sources, const EncodedPicture& picture, PictureSink& sink) {
  const CaveRecord& cave = sources.game.CaveTable[picture.cave];
  const SettingsRecord& settings = sources.settings;
  CaveItemRows rows;
  PrepareCaveItemRows(cave, sources.graphics, settings.ColorModificationMode, rows);
  return DrawPng(cave, sources.game.CaveCells[picture.cave][picture.level], rows,
                 PictureLayoutOf(settings), settings.BorderWidth, PngCompression(), sink);
}

size_t PngEncoderCount() { return UsableProcessorCount(); }

size_t PngEncoderMemoryLimit(const PictureLayout& layout) {
  constexpr uint64_t kBudget = uint64_t{64} << 20;
  // The deflate encoder takes its input half a megabyte at a time and needs about 24 bytes for
  // each byte of a piece; the rows come at most 4 bits a pixel (five colours at the most); an
  // encoder's own buffers and the picture it holds come on top.
  constexpr uint64_t kPiece = uint64_t{512} << 10;
  constexpr uint64_t kPerByte = 24;
  constexpr uint64_t kFixed = uint64_t{2} << 20;
  if (!layout.Fits) return 1;
  const uint64_t rows =
      static_cast<uint64_t>(layout.Width + 1) / 2 * static_cast<uint64_t>(layout.Height);
  const uint64_t per_encoder = kFixed + kPerByte * std::min(rows, kPiece) + rows / 4;
  const uint64_t budget = kBudget + 2 * static_cast<uint64_t>(layout.ImageSize);
  return static_cast<size_t>(std::max<uint64_t>(1, budget / per_encoder));
}

}  // namespace cavalith
