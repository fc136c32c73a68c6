#include "ui/kept_shapes.hpp"

#include <cstring>

#include <imgui_internal.h>

namespace kr::ui {

bool KeptShapes::same_context(const Context& a, const Context& b) {
  return std::memcmp(&a.clip, &b.clip, sizeof a.clip) == 0 && a.texture == b.texture &&
         a.white_pixel.x == b.white_pixel.x && a.white_pixel.y == b.white_pixel.y &&
         std::memcmp(&a.line_uv, &b.line_uv, sizeof a.line_uv) == 0 && a.flags == b.flags &&
         a.fringe == b.fringe;
}

KeptShapes::Context KeptShapes::context_of(const ImDrawList& painter) {
  Context context;
  context.clip = painter._CmdHeader.ClipRect;
  context.texture = painter._CmdHeader.TextureId;
  if (painter._Data != nullptr) {
    context.white_pixel = painter._Data->TexUvWhitePixel;
    if (painter._Data->TexUvLines != nullptr) context.line_uv = painter._Data->TexUvLines[1];
  }
  context.flags = painter.Flags;
  context.fringe = painter._FringeScale;
  return context;
}

bool KeptShapes::matches(const ImDrawList& painter, const std::vector<double>& key,
                         const std::string& text_key) const {
  return kept_ && key == key_ && text_key == text_key_ && same_context(context_of(painter), context_);
}

void KeptShapes::replay(ImDrawList& painter) {
  ++replays_;
  if (vertices_.empty()) return;
  const int vertices = static_cast<int>(vertices_.size());
  const int indices = static_cast<int>(indices_.size());
  // A new command starts here when the current one has no room for them.
  painter.PrimReserve(indices, vertices);
  const unsigned int first = painter._VtxCurrentIdx;
  std::memcpy(painter._VtxWritePtr, vertices_.data(), vertices_.size() * sizeof(ImDrawVert));
  for (int i = 0; i < indices; ++i) painter._IdxWritePtr[i] = static_cast<ImDrawIdx>(first + indices_[static_cast<std::size_t>(i)]);
  painter._VtxWritePtr += vertices;
  painter._IdxWritePtr += indices;
  painter._VtxCurrentIdx += static_cast<unsigned int>(vertices);
}

KeptShapes::Mark KeptShapes::begin(const ImDrawList& painter) {
  return {painter.CmdBuffer.Size, painter.VtxBuffer.Size, painter.IdxBuffer.Size, painter._CmdHeader.VtxOffset};
}

void KeptShapes::keep(const ImDrawList& painter, const Mark& mark, std::vector<double> key, std::string text_key) {
  kept_ = false;
  vertices_.clear();
  indices_.clear();
  // Kept only when all of it went into the command that was current at the
  // start: one clip rectangle, one texture, indices from one base.
  if (painter.CmdBuffer.Size != mark.commands || painter._CmdHeader.VtxOffset != mark.vertex_offset) return;
  const ImDrawCmd& command = painter.CmdBuffer.back();
  if (command.UserCallback != nullptr) return;
  const unsigned int base = static_cast<unsigned int>(mark.vertices) - command.VtxOffset;
  vertices_.assign(painter.VtxBuffer.Data + mark.vertices, painter.VtxBuffer.Data + painter.VtxBuffer.Size);
  indices_.reserve(static_cast<std::size_t>(painter.IdxBuffer.Size - mark.indices));
  for (int i = mark.indices; i < painter.IdxBuffer.Size; ++i) {
    const unsigned int index = painter.IdxBuffer.Data[i];
    if (index < base) {
      vertices_.clear();
      indices_.clear();
      return;
    }
    indices_.push_back(index - base);
  }
  context_ = context_of(painter);
  key_ = std::move(key);
  text_key_ = std::move(text_key);
  kept_ = true;
}

}  // namespace kr::ui
