// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <system_error>

namespace platform {
namespace {
struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;

std::string StringOf(const FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// The font the configuration picks for `face`, as the toolkit asks for one: the pattern with
// the configuration's and the default substitutions, then the best match of all fonts.
FontFaceFile Match(const FontFace& face) {
    const Pattern pattern(FcPatternCreate());
    if (!pattern) return {};
    for (const std::string& family : face.families)
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
    if (face.bold) FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
    if (face.condensed) FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_CONDENSED);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) return {};
    return {StringOf(match.get(), FC_FILE), StringOf(match.get(), FC_FAMILY),
            StringOf(match.get(), FC_STYLE)};
}

// Asks the system to read the whole file into its page cache, without waiting for it.
void ReadAhead(const std::string& file) {
    if (file.empty()) return;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return;
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_WILLNEED);
    ::close(descriptor);
}
}  // namespace

FontWarmUp::FontWarmUp(std::vector<FontFace> faces) : faces_(std::move(faces)) {
    try {
        thread_ = std::thread([this] {
            // The default configuration, which the toolkit takes over, with its font caches.
            if (!FcInit()) return;
            for (const FontFace& face : faces_) {
                found_.push_back(Match(face));
                ReadAhead(found_.back().file);
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the toolkit reads it all when it needs it, as it would anyway.
    }
}

FontWarmUp::~FontWarmUp() { Wait(); }

const std::vector<FontFaceFile>& FontWarmUp::Wait() {
    if (thread_.joinable()) thread_.join();
    return found_;
}

}  // namespace platform
