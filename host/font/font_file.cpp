/*
 * Asks fontconfig for its best match to a family name and keeps the path only when it ends in
 * .ttf.
 */
#include "host/font/font_file.h"

#include <fontconfig/fontconfig.h>

namespace host {

std::string FindFontFile(const char* family) {
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (pattern == nullptr) return path;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    // The string belongs to the match, so it is copied into the path before the match is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ttf") != 0) path.clear();
  return path;
}

}  // namespace host
