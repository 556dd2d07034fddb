/*
 * Checks the file service against real folders: how a relative name is looked up through the
 * search paths, where the writable folder comes from, and what a write leaves on disk when it
 * works or fails. The tests that touch the disk each use their own TempDir, but the FileUtils
 * instance is shared by the whole process, so a search path or writable path set in one test is
 * still set in the next. That is why the search path test saves the list first and puts it back at
 * the end.
 */
#include "engine/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using engine::FileUtils;

TEST(FileUtils, SearchPathsResolveInOrderThenAsGiven) {
    TempDir tmp;
    ASSERT_TRUE(tmp.write("first/a.txt", "first"));
    ASSERT_TRUE(tmp.write("second/a.txt", "second"));
    ASSERT_TRUE(tmp.write("second/b.txt", "only second"));
    auto& fu = FileUtils::instance();
    auto saved = fu.getSearchPaths();
    // One folder is given without its trailing slash and one with it, so both spellings have to
    // join correctly with a bare file name.
    fu.setSearchPaths({tmp.file("first"), tmp.file("second/")});
    EXPECT_EQ(fu.getSearchPaths()[0], tmp.file("first/"));
    EXPECT_EQ(fu.getStringFromFile("a.txt"), "first");
    EXPECT_EQ(fu.getStringFromFile("b.txt"), "only second");
    EXPECT_EQ(fu.fullPathForFilename("b.txt"), tmp.file("second/b.txt"));
    EXPECT_TRUE(fu.isFileExist("b.txt"));
    EXPECT_FALSE(fu.isFileExist("c.txt"));
    EXPECT_FALSE(fu.isFileExist(""));
    EXPECT_FALSE(fu.isFileExist("first"));  // folders are not files
    EXPECT_EQ(fu.fullPathForFilename("c.txt"), "");
    EXPECT_EQ(fu.getStringFromFile("c.txt"), "");
    EXPECT_TRUE(fu.getDataFromFile("c.txt").empty());
    // An absolute path is used as given.
    EXPECT_EQ(fu.getStringFromFile(tmp.file("second/a.txt")), "second");
    // If this put the folder in again ahead of `first/`, a.txt would read as "second". The missing
    // slash must not make it look like a new path either.
    fu.addSearchPath(tmp.file("second"), true);
    EXPECT_EQ(fu.getStringFromFile("a.txt"), "first") << "a known path is not added twice";
    fu.setSearchPaths(saved);
}

TEST(FileUtils, DefaultSearchPathStartsWithArtworks) {
    ASSERT_FALSE(FileUtils::instance().getSearchPaths().empty());
    EXPECT_EQ(FileUtils::instance().getSearchPaths()[0], "artworks/");
}

TEST(FileUtils, WritablePathFollowsXdgThenHome) {
    TempDir tmp;
    auto& fu = FileUtils::instance();
    // An empty path drops a folder chosen earlier, so the environment decides again.
    fu.setWritablePath("");
    ::setenv("XDG_DATA_HOME", tmp.file("xdg").c_str(), 1);
    EXPECT_EQ(fu.getWritablePath(), tmp.file("xdg/quorvex4/"));
    struct stat st;
    EXPECT_EQ(::stat(tmp.file("xdg/quorvex4").c_str(), &st), 0) << "created on demand";
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", tmp.file("home").c_str(), 1);
    EXPECT_EQ(fu.getWritablePath(), tmp.file("home/.local/share/quorvex4/"));
    fu.setWritablePath(tmp.file("chosen"));
    EXPECT_EQ(fu.getWritablePath(), tmp.file("chosen/"));
}

TEST(FileUtils, WritesAreAtomicAndBinarySafe) {
    TempDir tmp;
    auto& fu = FileUtils::instance();
    // The zeros, the newline and the bytes above 0x7f would expose a copy that stops at a NUL or
    // translates text.
    std::vector<unsigned char> bytes = {0, 1, 2, 0xff, 0, '\n', 0x80};
    std::string target = tmp.file("deep/er/out.bin");
    ASSERT_TRUE(fu.writeDataToFile(bytes, target));
    EXPECT_EQ(fu.getDataFromFile(target), bytes);
    ASSERT_TRUE(fu.writeStringToFile("replaced", target));
    EXPECT_EQ(fu.getStringFromFile(target), "replaced");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.file("deep/er"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(FileUtils, FailedWriteKeepsTheOldFile) {
    TempDir tmp;
    auto& fu = FileUtils::instance();
    ASSERT_TRUE(fu.writeStringToFile("old", tmp.file("keep.txt")));
    // The target is a folder: the rename fails and nothing is lost.
    ASSERT_TRUE(tmp.write("dir/inner", "x"));
    EXPECT_FALSE(fu.writeStringToFile("new", tmp.file("dir")));
    // keep.txt is a file, so no folder can be made beneath it.
    EXPECT_FALSE(fu.writeStringToFile("new", tmp.file("keep.txt/sub")));
    EXPECT_FALSE(fu.writeStringToFile("new", ""));
    EXPECT_EQ(fu.getStringFromFile(tmp.file("keep.txt")), "old");
    EXPECT_EQ(fu.getStringFromFile(tmp.file("dir/inner")), "x");
}
