/*
 * Keeps a font file's bytes in memory and opens one SDL_ttf face from them for each size asked
 * for. Load reads the file, starts SDL_ttf and tries a first face; Measure then takes its faces
 * from the same cache.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/error.h"
#include "engine/core/file_path.h"
#include "engine/render/sdl_assets.h"
#include "engine/scene/asset_cache.h"

namespace engine {

TTF_Font* Font::Impl::Face(int size) {
  size = std::max(1, size);
  if (auto it = faces.find(size); it != faces.end()) return it->second;
  // The stream reads straight from bytes without copying, so bytes must stay unchanged while a
  // face is open.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands rw over to SDL_ttf, which closes it even when opening fails.
  TTF_Font* face = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
  faces[size] = face;  // a refusal is remembered too, so it is not retried every frame
  return face;
}

Font::Impl::~Impl() {
  // Faces must be closed while SDL_ttf is still running, hence before TTF_Quit.
  for (auto& [size, face] : faces)
    if (face) TTF_CloseFont(face);
  TTF_Quit();  // balances the TTF_Init of Load
}

Font::Font(std::string path, std::unique_ptr<Impl> impl) : path_(std::move(path)), impl_(std::move(impl)) {}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(AssetCache& cache, const std::string& path) {
  const std::string full = cache.FullPath(path);
  std::ifstream in(FilePath(full), std::ios::binary);
  if (!in) throw InvalidOperationError("Cannot load font: " + path + " (" + MissingFileReason(full) + ")");
  if (TTF_Init() != 0) throw InvalidOperationError("Cannot load font: " + path + " (" + TTF_GetError() + ")");
  auto impl = std::make_unique<Impl>();  // from here on its destructor balances TTF_Init
  impl->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Opening one size now makes an unusable file fail at load.
  if (!impl->Face(16)) throw InvalidOperationError("Cannot load font: " + path + " (" + TTF_GetError() + ")");
  return std::shared_ptr<Font>(new Font(path, std::move(impl)));
}

Vec2 Font::Measure(const std::string& text, int size) const {
  TTF_Font* face = impl_->Face(size);
  if (!face || text.empty()) return {};
  int widest = 0, lines = 0;
  std::size_t start = 0;
  // The <= counts an empty last line: "a\n" passes at start 0 and 2, giving two lines.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    int w = 0, h = 0;
    if (!line.empty() && TTF_SizeUTF8(face, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
    ++lines;
    start = end + 1;
  }
  // Three lines with a skip of 20 and a height of 18 measure 58.
  const float height = static_cast<float>(TTF_FontLineSkip(face) * (lines - 1) + TTF_FontHeight(face));
  return {static_cast<float>(widest), height};
}

}  // namespace engine
