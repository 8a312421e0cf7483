// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/cVideoHandlers.h"

#include "platform/core/ReelkinError.h"
#include "platform/vfw/CompressionManager.h"
#include "platform/vfw/FourCC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vfw = platform::vfw;

namespace {

// A compression manager with a fixed list of compressors; one that refuses to open is listed
// by ICInfo but left out of the catalogue. It records the input format asked of ICLocate.
class FakeManager : public vfw::CompressionManager {
public:
    // One compressor in the fake's list. Whether it opens and what ICInfo returns are set
    // separately, so a test can list a compressor that fails only at the later step.
    struct Entry {
        std::u16string name;
        std::u16string description;
        int32_t code;
        bool opens = true;
        int32_t info = 1;  // what ICInfo returns for it
    };
    std::vector<Entry> entries;
    // The code that ICLocate finds; 0 makes it find nothing.
    int32_t located = 0;
    // Mutable, like the counter below, because the interface's methods are const and yet have to
    // record what was asked of them.
    mutable platform::gdi::BITMAPINFOHEADER askedFor{};
    // Opens minus closes: above 0 a handle was leaked, below 0 one was closed too often.
    mutable int opened = 0;

    // An index past the end returns 0, which is how a caller that counts upwards learns that the
    // list is over. The structure is filled in even for an entry whose result is a failure, so the
    // caller has to go by the result.
    int32_t ICInfo(int32_t type, uint32_t index, vfw::ICINFO* info) const override {
        if (index >= entries.size())
            return 0;
        info->fccType = type;
        info->fccHandler = entries[index].code;
        return entries[index].info;
    }
    // The handle is the entry's index plus one, so that the first entry does not become a null
    // handle, which means failure. The search goes by code: with two entries of one code, both
    // opens give the handle of the first that opens.
    vfw::HIC ICOpen(int32_t, int32_t handler, uint32_t) const override {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].code == handler && entries[i].opens) {
                ++opened;
                return reinterpret_cast<vfw::HIC>(i + 1);
            }
        return nullptr;
    }
    int32_t ICGetInfo(vfw::HIC compressor, vfw::ICINFO* info, uint32_t) const override {
        const Entry& entry = entries[reinterpret_cast<size_t>(compressor) - 1];
        // At most 16 units are copied and no NUL is added, so a name of full length fills the
        // field to its end. The rest of the field keeps whatever the caller had put there.
        std::memcpy(info->szName, entry.name.data(),
                    std::min<size_t>(entry.name.size(), 16) * sizeof(char16_t));
        std::memcpy(info->szDescription, entry.description.data(),
                    std::min<size_t>(entry.description.size(), 128) * sizeof(char16_t));
        info->fccHandler = entry.code;
        return int32_t(sizeof *info);
    }
    void ICClose(vfw::HIC) const override { --opened; }
    // A located compressor is opened through ICOpen and so counts as open; the caller has to close
    // it like any other.
    vfw::HIC ICLocate(int32_t, int32_t, const platform::gdi::BITMAPINFOHEADER* input,
                      const platform::gdi::BITMAPINFOHEADER*, uint32_t) const override {
        askedFor = *input;
        return located ? ICOpen(0, located, 0) : nullptr;
    }
};

int32_t Code(const char* text) {
    return vfw::FourCCFromString(QString::fromLatin1(text));
}

// A result below 0 is a failure: the list ends there, as at 0 (it once went on for ever).
TEST(cVideoHandlers, AnICInfoResultBelowZeroEndsTheList) {
    FakeManager manager;
    // The result 7 is positive and counts as success, so cvid is listed. The -1 ends the list
    // before IV50 is reached, which leaves two handlers.
    manager.entries = {{u"MSVC", u"Microsoft Video 1", Code("MSVC")},
                       {u"cvid", u"Cinepak", Code("cvid"), true, 7},
                       {u"fail", u"failing", Code("FAIL"), true, -1},
                       {u"IV50", u"Indeo 5", Code("IV50")}};
    const cVideoHandlers handlers(&manager);
    ASSERT_EQ(handlers.HandlerCount(), 2);
    EXPECT_EQ(handlers.Handler(2)->FourCC(), Code("cvid"));
}

TEST(cVideoHandlers, ListsTheCompressorsThatOpenInTheirOrder) {
    FakeManager manager;
    manager.entries = {{u"MSVC", u"Microsoft Video 1", Code("MSVC")},
                       {u"broken", u"does not open", Code("XXXX"), false},
                       {u"cvid", u"Cinepak", Code("cvid")},
                       {u"IV50", u"Indeo 5", Code("IV50")}};
    const cVideoHandlers handlers(&manager);
    ASSERT_EQ(handlers.HandlerCount(), 3);
    // Positions start at 1 and count only what was kept: cvid is third in the manager's list but
    // second here, as the broken entry takes no position.
    EXPECT_EQ(handlers.Handler(2)->FourCC(), Code("cvid"));
    EXPECT_EQ(handlers.IndexForFourCC(Code("cvid")), 2);
    EXPECT_EQ(handlers.IndexForFourCC(Code("CVID")), 0);  // letter case counts
    EXPECT_EQ(handlers.IndexForFourCC(0), 0);
    EXPECT_EQ(handlers.IndexForFourCC(Code("XXXX")), 0);
    EXPECT_EQ(handlers.Handler(1)->Name(), "MSVC");
    // The length shows that the unused part of the 16-unit field has not ended up in the name.
    EXPECT_EQ(handlers.Handler(1)->Name().size(), 4);
    EXPECT_EQ(handlers.Handler(1)->Description(), "Microsoft Video 1");
    EXPECT_EQ(manager.opened, 0);  // every compressor opened was closed
    // With three handlers the valid positions are 1 to 3, so these are the neighbours on both
    // sides and a negative one.
    for (int32_t index : {0, 4, -1}) {
        try {
            handlers.Handler(index);
            // Reached only if no exception was thrown, so a position that is silently accepted
            // fails too.
            ADD_FAILURE() << "position " << index;
        } catch (const ReelkinError& error) {
            EXPECT_EQ(error.Number(), RuntimeError::SubscriptOutOfRange);
        }
    }
}

TEST(cVideoHandlers, TheLaterOfTwoEntriesWithOneCodeWinsAndFullNamesAreWhole) {
    FakeManager manager;
    manager.entries = {{u"ABCDEFGHIJKLMNOP", u"first", Code("same")},
                       {u"second", u"second", Code("same")}};
    const cVideoHandlers handlers(&manager);
    EXPECT_EQ(handlers.IndexForFourCC(Code("same")), 2);
    EXPECT_EQ(handlers.Handler(1)->Name(), "ABCDEFGHIJKLMNOP");  // 16 units, no NUL
}

TEST(cVideoHandlers, EmptyCatalogue) {
    FakeManager manager;
    const cVideoHandlers handlers(&manager);
    EXPECT_EQ(handlers.HandlerCount(), 0);
    EXPECT_EQ(handlers.IndexForFourCC(0), 0);
    // The fake locates nothing here, and the suggestion is then 0 rather than an error.
    EXPECT_EQ(handlers.SuggestedVideoHandlerFourCC(24), 0);
}

TEST(cVideoHandlers, TheSuggestionDescribesAnEightOrTwentyFourBitInput) {
    FakeManager manager;
    manager.entries = {{u"MSVC", u"Microsoft Video 1", Code("MSVC")}};
    manager.located = Code("MSVC");
    const cVideoHandlers handlers(&manager);
    struct Case {
        int32_t bits;
        uint16_t bitCount;
        uint32_t colours;
    } cases[] = {{8, 8, 256}, {24, 24, 0}, {32, 24, 0}, {16, 24, 0}};
    // Only 8 bits is asked for as such, with its palette of 256 colours. The other depths, 16 and
    // 32 included, are described as 24 bits without a palette.
    for (const Case& c : cases) {
        EXPECT_EQ(handlers.SuggestedVideoHandlerFourCC(c.bits), Code("MSVC"));
        EXPECT_EQ(manager.askedFor.biSize, 40u);
        EXPECT_EQ(manager.askedFor.biWidth, 0);
        EXPECT_EQ(manager.askedFor.biPlanes, 1);
        EXPECT_EQ(manager.askedFor.biBitCount, c.bitCount) << c.bits;
        EXPECT_EQ(manager.askedFor.biClrUsed, c.colours);
        EXPECT_EQ(manager.askedFor.biClrImportant, c.colours);
    }
    EXPECT_EQ(manager.opened, 0);
}

TEST(cVideoHandlers, FourCCTexts) {
    // The first character sits in the lowest byte: v is 0x76, i 0x69, d 0x64 and s 0x73, which
    // read from the highest byte down gives 0x73646976.
    EXPECT_EQ(cVideoHandlers::FourCCFromString("vids"), 0x73646976);
    EXPECT_EQ(cVideoHandlers::FourCCToString(0x73646976), "vids");
}

// The machine's own catalogue: one entry per code, names within their fields, uncompressed
// frames always there, and the platform's choices for 24 and 8 bits.
TEST(cVideoHandlers, TheMachinesCatalogue) {
    // Built without a manager, so the results depend on the compressors of the platform itself and
    // not on the fake.
    const cVideoHandlers handlers;
    std::set<int32_t> codes;
    for (int32_t i = 1; i <= handlers.HandlerCount(); ++i) {
        const auto handler = handlers.Handler(i);
        // Inserting reports false for a code that is already in the set, which catches a duplicate
        // entry.
        EXPECT_TRUE(codes.insert(handler->FourCC()).second) << handler->Name().toStdString();
        EXPECT_GT(handler->Name().size(), 0);
        EXPECT_LE(handler->Name().size(), 16);
        EXPECT_LE(handler->Description().size(), 128);
        if (i > 1) {
            // Neighbours must be in ascending order by name with letter case ignored; equal names
            // are allowed.
            EXPECT_LE(handlers.Handler(i - 1)->Name().compare(handler->Name(),
                                                               Qt::CaseInsensitive),
                      0);
        }
    }
    // The trailing space belongs to the code, which always has four characters.
    EXPECT_GT(handlers.IndexForFourCC(Code("DIB ")), 0);
    EXPECT_EQ(handlers.SuggestedVideoHandlerFourCC(24), Code("MJPG"));
    EXPECT_EQ(handlers.SuggestedVideoHandlerFourCC(8), Code("DIB "));
    EXPECT_GT(handlers.IndexForFourCC(Code("MJPG")), 0);
}

}  // namespace
