// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ProgramBuild.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cstring>

#include <elf.h>
#include <link.h>

namespace platform {

namespace {

// The GNU build identifier of the executable (the first object the loader lists), in hex.
int FindBuildId(dl_phdr_info* info, size_t, void* found) {
    auto* id = static_cast<QByteArray*>(found);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        // p_vaddr is relative to where the object was loaded, so the load address is added to
        // reach the notes in memory.
        const auto* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
        const char* const end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            // Name and description are each padded to a multiple of 4 bytes: a name of 5 bytes
            // takes (5 + 3) & ~3 = 8.
            const char* description = name + ((note->n_namesz + 3) & ~3u);
            // A description that would reach past the segment ends the walk through this segment;
            // the next header is still tried.
            if (description + note->n_descsz > end)
                break;
            // The 4 bytes are "GNU" and its closing null, which memcmp compares too.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0) {
                *id = QByteArray(description, int(note->n_descsz)).toHex();
                // A result other than 0 stops dl_iterate_phdr, so no library's identifier can
                // overwrite this one.
                return 1;
            }
            at = description + ((note->n_descsz + 3) & ~3u);
        }
    }
    return 1;  // only the executable is looked at
}

}  // namespace

QByteArray ProgramBuild() {
    // Worked out at the first call and kept, so the answer stays the same for the whole run.
    static const QByteArray build = [] {
        QByteArray id;
        dl_iterate_phdr(FindBuildId, &id);
        if (!id.isEmpty())
            return QByteArray("build-id ") + id;
        const QFileInfo program(QCoreApplication::applicationFilePath());
        return QByteArray("program ") + QByteArray::number(program.size()) + ' ' +
               QByteArray::number(program.lastModified().toMSecsSinceEpoch());
    }();
    return build;
}

}  // namespace platform
