#ifndef KORVEL_SHEET_BOOK_WATCH_H
#define KORVEL_SHEET_BOOK_WATCH_H

// Waits for a workbook file to be saved again, or for the user to end the
// watch with Ctrl+C (SIGINT) or SIGTERM. The file's folder is watched, not
// the file: LibreOffice saves by writing a new file and renaming it over the
// old one, which leaves a watch on the old file's inode waiting forever.

#include <memory>
#include <string>

namespace korvel_sheet {

class BookWatch {
public:
    // Watches the folder of `path` and takes SIGINT and SIGTERM over until
    // destroyed; a second one ends the program at once. Throws std::runtime_error when the folder cannot be watched
    // or polled at all.
    explicit BookWatch(const std::string& path);
    ~BookWatch();
    BookWatch(const BookWatch&) = delete;
    BookWatch& operator=(const BookWatch&) = delete;

    // Returns true once the file has been written and closed, or renamed
    // into place, and nothing more happened to it for a moment (an editor
    // may write a file twice in one save); false once SIGINT or SIGTERM has
    // come, even if it came before the call. May return true for a save
    // that left the bytes as they were.
    bool next_save();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace korvel_sheet

#endif
