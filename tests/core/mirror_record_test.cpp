// The mirror's record of what it wrote: names as the file systems see them, the record
// as JSON and its journal of changes, read back after a run that ended at any line.
#include "core/mirror_record.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/mirror_store.h"
#include "core/photo_file_names.h"
#include "core/photo_folder.h"
#include "qstring_printer.h"

namespace user_export {
namespace {

// The rows marked true differ in letter case, in trailing dots and spaces, or in whether an umlaut
// is one code point or a letter plus a combining mark. The last three rows guard against folding
// too much: a space before the extension, a leading dot and a space before the number still tell
// two files apart.
TEST(SameFileKey, NamesOneFileSystemOrAnotherTakesForTheSameFile) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Case& c : {
             Case{"IMG_1.JPG", "img_1.jpg", true},
             Case{"p.jpg", "p.jpg.", true},
             Case{"p.jpg", "p.jpg . .", true},
             Case{"K\u00e4se.jpg", "Ka\u0308se.jpg", true},
             Case{"\u00c4RGER.jpg", "\u00e4rger.jpg", true},
             Case{"a/X.jpg", "A/x.JPG", true},
             Case{"p.jpg", "p .jpg", false},
             Case{".hidden", "hidden", false},
             Case{"x (2).jpg", "x(2).jpg", false},
         }) {
        // Only the equality of the two keys is compared, so the form of the key itself may change
        // without breaking this test.
        EXPECT_EQ(same_file_key(QString::fromUtf8(c.a)) == same_file_key(QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;
    }
}

// Only the last dot starts an extension, so "archiv.tar.gz" with 3 becomes "archiv.tar (3).gz". A
// dot at the very start does not count as one, which is why ".profil" gets its number at the end.
TEST(NumberedName, NumberGoesBeforeTheExtensionAndNothingElseIsReplaced) {
    EXPECT_EQ(numbered_name(QStringLiteral("x.jpg"), 2), QStringLiteral("x (2).jpg"));
    EXPECT_EQ(numbered_name(QStringLiteral("archiv.tar.gz"), 3), QStringLiteral("archiv.tar (3).gz"));
    EXPECT_EQ(numbered_name(QStringLiteral(".profil"), 2), QStringLiteral(".profil (2)"));
    EXPECT_EQ(numbered_name(QStringLiteral("ohne"), 2), QStringLiteral("ohne (2)"));
    // A placeholder in the name itself stays as it is.
    EXPECT_EQ(numbered_name(QStringLiteral("%2 und %1.jpg"), 4), QStringLiteral("%2 und %1 (4).jpg"));
}

// The verdict is drawn from the German message text alone, so rewording a message can change
// whether a run goes on.
TEST(WholeDevice, OnlyConditionsOfTheWholeDeviceEndARun) {
    EXPECT_TRUE(fails_every_later_write(QStringLiteral("Kein Speicherplatz mehr")));
    EXPECT_TRUE(fails_every_later_write(QStringLiteral("Datenträger ist schreibgeschützt")));
    EXPECT_TRUE(fails_every_later_write(QStringLiteral("Ein-/Ausgabefehler des Datenträgers")));
    EXPECT_TRUE(fails_every_later_write(QStringLiteral("Verbindung zur Netzwerkfreigabe veraltet")));
    EXPECT_TRUE(fails_every_later_write(QStringLiteral("Speicherkontingent erschöpft")));
    // A file or a folder that refuses is that file's failure alone.
    EXPECT_FALSE(fails_every_later_write(QStringLiteral("Zugriff verweigert")));
    EXPECT_FALSE(fails_every_later_write(QStringLiteral("Name zu lang")));
    EXPECT_FALSE(fails_every_later_write(QStringLiteral("An dieser Stelle liegt ein Ordner")));
}

// Size, time and generation are fixed, so two photos differ only in what a test passes. With
// written false the entry stands for a write that was begun and not finished.
MirroredPhoto photo(const char* file, const char* md5, bool written = true) {
    MirroredPhoto p;
    p.file = QString::fromUtf8(file);
    p.size = 4;
    p.md5 = md5;
    p.modified_ms = 1700000000000;
    p.generation = "17";
    p.written = written;
    return p;
}

TEST(MirrorRecord, KeepsWhatItWasGivenThroughItsJson) {
    MirrorRecord record;
    MirroredExport e;
    e.file = QStringLiteral("A_B_anna (2).txt");
    e.photo_folder = QStringLiteral("A_B_anna (2)");
    e.md5 = "abc";
    // A pending digest counts as held too: holds("def") is true below although md5 is "abc".
    e.pending = {"def"};
    // The key carries the name first wanted, the entry the name actually given, here with " (2)".
    record.put(ExportKey{"A B", QStringLiteral("A_B_anna.txt")}, e);
    record.put(PhotoKey{QStringLiteral("A_B_anna (2)/fotos"), "users/u/A_B/scan_photos/x.jpg"},
               photo("A_B_anna (2)/fotos/x.jpg", "m1"));
    const auto back = MirrorRecord::from_json(record.to_json());
    ASSERT_TRUE(back);
    // Comparing the whole JSON also covers members that the lookups below do not touch.
    EXPECT_EQ(back->to_json(), record.to_json());
    const MirroredExport* found = back->find(ExportKey{"A B", QStringLiteral("A_B_anna.txt")});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->file, QStringLiteral("A_B_anna (2).txt"));
    EXPECT_TRUE(found->holds("def"));
    // An empty digest matches nothing.
    EXPECT_FALSE(found->holds(""));
    // Given names are looked up regardless of case. The export's folder counts as given as well,
    // while the name in its key does not.
    EXPECT_TRUE(back->is_given(QStringLiteral("a_b_ANNA (2)/fotos/X.JPG")));
    EXPECT_TRUE(back->is_given(QStringLiteral("A_B_anna (2)")));
    EXPECT_FALSE(back->is_given(QStringLiteral("A_B_anna.txt")));
}

TEST(MirrorRecord, AMovedEntryGivesUpItsOldName) {
    MirrorRecord record;
    const PhotoKey key{QStringLiteral("f/fotos"), "o"};
    record.put(key, photo("f/fotos/x.jpg", "m1"));
    // The second put under the same key replaces the entry, and the name index must let go of
    // "x.jpg", or that name would stay taken for good.
    record.put(key, photo("f/fotos/x (2).jpg", "m1"));
    EXPECT_FALSE(record.is_given(QStringLiteral("f/fotos/x.jpg")));
    EXPECT_TRUE(record.is_given(QStringLiteral("f/fotos/x (2).jpg")));
    // Two puts of one object list it once, and only under its exact folder, not under the parent
    // "f".
    EXPECT_EQ(record.objects_in(QStringLiteral("f/fotos")), std::vector<std::string>{"o"});
    EXPECT_TRUE(record.objects_in(QStringLiteral("f")).empty());
}

// A record from the disk is data from outside: a path that would leave the target folder,
// a member of another type, another format or version, and it is no record.
TEST(MirrorRecord, RefusesWhatIsNoRecord) {
    MirrorRecord record;
    record.put(PhotoKey{QStringLiteral("f/fotos"), "o"}, photo("f/fotos/x.jpg", "m1"));
    const nlohmann::json good = record.to_json();
    // Changes one member of the single photo in a copy, so that each refusal comes from that
    // member alone.
    const auto with = [&](const char* member, const nlohmann::json& value) {
        nlohmann::json changed = good;
        changed["photos"][0][member] = value;
        return changed;
    };
    // The unchanged record must be accepted, otherwise the refusals below would prove nothing.
    EXPECT_TRUE(MirrorRecord::from_json(good));
    // "f/fotos/../x.jpg" would still end inside the target folder, yet it is refused like the
    // paths that leave it.
    for (const nlohmann::json& bad : {with("file", "../../etc/passwd"), with("file", "/tmp/x.jpg"),
                                      with("file", "f/fotos/../x.jpg"), with("folder", ".."), with("size", "4"),
                                      with("md5", 5), nlohmann::json::array(), nlohmann::json{{"version", 1}}}) {
        EXPECT_FALSE(MirrorRecord::from_json(bad)) << bad.dump();
    }
    nlohmann::json other_version = good;
    other_version["version"] = 2;
    EXPECT_FALSE(MirrorRecord::from_json(other_version));
}

class MirrorStoreTest : public testing::Test {
protected:
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    // WriteOnly truncates, so the bytes replace whatever the file held. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

// The journal is read line by line: the last line may be cut off by a run that ended
// while writing it, any other that cannot be read spoils the record, which is then
// rebuilt from nothing.
TEST_F(MirrorStoreTest, JournalReplaysWhatARunDidBeforeItEnded) {
    const PhotoKey key{QStringLiteral("f/fotos"), "o"};
    QDir().mkpath(path("f/fotos"));
    write("f/fotos/x.jpg", "eins");
    {
        // This block never calls save(), so what the next store finds comes from the journal
        // alone.
        MirrorStore store(dir.path(), true);
        EXPECT_EQ(store.open(), MirrorStore::Found::none);
        // note() and save() return something that is false on success, hence ASSERT_FALSE.
        ASSERT_FALSE(store.note(MirrorRecord::change(key, photo("f/fotos/x.jpg", "m1")), true));
        // A write begun of a file that never came: nothing to keep.
        ASSERT_FALSE(store.note(MirrorRecord::change(PhotoKey{QStringLiteral("f/fotos"), "neu"},
                                                     photo("f/fotos/neu.jpg", "m2", false)),
                                true));
    }
    QFile journal(path(kMirrorJournalName));
    // Append keeps the complete lines written by the store and puts the torn one last.
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write(R"({"photo": {"file": "f/fotos/y.jp)");  // cut off
    journal.close();
    {
        MirrorStore store(dir.path(), true);
        EXPECT_EQ(store.open(), MirrorStore::Found::read);
        ASSERT_NE(store.record().find(key), nullptr);
        // The entry was noted as unwritten and its file is not on the disk, so replaying drops it.
        EXPECT_EQ(store.record().find(PhotoKey{QStringLiteral("f/fotos"), "neu"}), nullptr);
        // Saving takes the journal's changes into the record and removes the journal. The next
        // store, opened without leave to write, must therefore find the photo in the record
        // itself.
        ASSERT_FALSE(store.save());
        EXPECT_FALSE(QFile::exists(path(kMirrorJournalName)));
    }
    {
        MirrorStore store(dir.path(), false);
        EXPECT_EQ(store.open(), MirrorStore::Found::read);
        EXPECT_NE(store.record().find(key), nullptr);
    }
    // The unreadable line is followed by another, so it cannot pass for a torn last line. The
    // photo saved before is then gone too: nothing of a damaged record is kept.
    write(kMirrorJournalName, "kaputt\n{}\n");
    MirrorStore store(dir.path(), true);
    EXPECT_EQ(store.open(), MirrorStore::Found::damaged);
    EXPECT_EQ(store.record().find(key), nullptr);
}

// A dry run reads and remembers, and writes nothing.
TEST_F(MirrorStoreTest, ADryRunWritesNothing) {
    MirrorStore store(dir.path(), false);
    EXPECT_EQ(store.open(), MirrorStore::Found::none);
    const PhotoKey key{QStringLiteral("f/fotos"), "o"};
    ASSERT_FALSE(store.note(MirrorRecord::change(key, photo("f/fotos/x.jpg", "m1")), true));
    EXPECT_NE(store.record().find(key), nullptr);
    // Saving reports success here although it leaves no file behind.
    ASSERT_FALSE(store.save());
    // Hidden entries are listed as well, so a journal or record under a dot name would be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace user_export
