// Loads the built libkorvel.so the way a host does and checks that the
// load-time initialisation has run by the time dlopen returns.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The bytes come back unchanged, and a file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(LibraryLoad, DlopenInitialisesAndRewritesTheMouseScript) {
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path tmpdir = fs::temp_directory_path() / ("korvel-load-test-" + std::to_string(getpid()));
    const fs::path private_folder = tmpdir / ("korvel-" + std::to_string(getuid()));
    fs::create_directories(private_folder);
    // Replaces whatever mode the umask left with access for the owner alone.
    fs::permissions(private_folder, fs::perms::owner_all);
    {
        // Longer than 4000 bytes, so a rewrite that did not truncate would leave a tail and fail
        // the comparison with the golden file; the block closes the stream before the load.
        std::ofstream old(private_folder / "mouse_keep_1.gnu");
        old << std::string(4000, '#') << "\nan older and much longer script\n";
    }
    // Has to come before dlopen, because the load-time initialisation picks its folder then.
    ASSERT_EQ(setenv("TMPDIR", tmpdir.c_str(), 1), 0);

    void* library = dlopen(KORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    // dlsym takes mangled names and checks no types, so each cast must match the library's
    // declaration; B5cxx11 marks functions returning the newer std::string.
    auto* initialization_var = static_cast<int*>(dlsym(library, "_ZN6KORVEL4Plot18initialization_varE"));
    auto* get_path_temp = reinterpret_cast<std::string (*)()>(dlsym(library, "_ZN6KORVEL13get_path_tempB5cxx11Ev"));
    auto* get_path_exe = reinterpret_cast<std::string (*)()>(dlsym(library, "_ZN6KORVEL12get_path_exeB5cxx11Ev"));
    ASSERT_NE(initialization_var, nullptr);
    ASSERT_NE(get_path_temp, nullptr);
    ASSERT_NE(get_path_exe, nullptr);
    EXPECT_EQ(*initialization_var, 1);
    EXPECT_EQ(get_path_temp(), private_folder.string() + "/");
    EXPECT_EQ(get_path_exe(), "gnuplot");

    const std::string script = read_file(private_folder / "mouse_keep_1.gnu");
    EXPECT_EQ(script, read_file(fs::path(KORVEL_GOLDEN_DIR) / "mouse_keep_1.gnu"));

    dlclose(library);
    fs::remove_all(tmpdir);
}
