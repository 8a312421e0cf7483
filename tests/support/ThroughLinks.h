// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing a file through a symbolic link: the new whole file takes the place of the file the
// link leads to, in that file's folder, and the link stays as it was. One check for every writer.

#include "tests/support/TestEnvironment.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace testenv {

namespace links {

inline QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What the link says it leads to, as written.
inline QByteArray LinkText(const QString& path) {
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length < 0 ? QByteArray("<not a link>") : QByteArray(text, int(length));
}

inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace links

// Writes through a link in each of these ways with `write` (which writes the file at the path
// it is given and says whether it did), and checks the link, its target and both folders:
// an absolute link, a relative one, a chain of two, a link to a file not there yet, and a link
// into a folder the user may not write (run as a user without privileges), where nothing is
// written and nothing changes.
inline void ExpectWritesThroughLinks(const std::function<bool(const QString&)>& write) {
    using links::Entries;
    using links::Read;
    const QString reference = MakeFolder(QStringLiteral("plain")) + QStringLiteral("/file");
    ASSERT_TRUE(write(reference));
    const QByteArray expected = Read(reference);
    const QByteArray old("the file before");

    struct Case {
        const char* name;
        bool relative;
        bool chain;
        bool targetThere;
        bool folderOurs;
    } cases[] = {
        {"absolute", false, false, true, true},     {"relative", true, false, true, true},
        {"chain", true, true, true, true},          {"dangling", false, false, false, true},
        {"into-read-only", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString linkFolder = MakeFolder(QStringLiteral("links-") + name);
        const QString targetFolder = MakeFolder(QStringLiteral("targets-") + name);
        const QString target = targetFolder + QStringLiteral("/target");
        if (c.targetThere) links::Put(target, old);
        const QString leadsTo = c.relative ? QStringLiteral("../targets-%1/target").arg(name)
                                           : target;
        const QString link = linkFolder + QStringLiteral("/link");
        const QString middle = linkFolder + QStringLiteral("/middle");
        if (c.chain) {
            ASSERT_EQ(::symlink("middle", QFile::encodeName(link).constData()), 0);
            ASSERT_EQ(::symlink(QFile::encodeName(leadsTo).constData(),
                                QFile::encodeName(middle).constData()),
                      0);
        } else {
            ASSERT_EQ(::symlink(QFile::encodeName(leadsTo).constData(),
                                QFile::encodeName(link).constData()),
                      0);
        }
        const QStringList linkEntries = Entries(linkFolder);
        const QByteArray linkText = links::LinkText(link);
        const QByteArray middleText = links::LinkText(middle);

        bool wrote = false;
        if (c.folderOurs) {
            wrote = write(link);
            EXPECT_TRUE(wrote);
        } else {
            // The link's own folder may be written by anyone: only the target's folder refuses.
            QFile::setPermissions(linkFolder, QFileDevice::Permissions(0x7777));
            QFile::setPermissions(target, QFileDevice::Permissions(0x6666));
            QFile::setPermissions(targetFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                    QFileDevice::ReadOther | QFileDevice::ExeOther);
            EXPECT_EQ(RunUnprivileged(Sandbox(), [&] { return write(link) ? 1 : 0; }), 0)
                << "written into a folder the user may not write";
        }

        EXPECT_EQ(Entries(linkFolder), linkEntries) << "the links' folder changed";
        EXPECT_EQ(links::LinkText(link), linkText) << "the link is no longer the same link";
        EXPECT_EQ(links::LinkText(middle), middleText);
        EXPECT_EQ(Read(target), wrote ? expected : old);
        EXPECT_EQ(Entries(targetFolder), QStringList{QStringLiteral("target")});
    }
}

}  // namespace testenv
