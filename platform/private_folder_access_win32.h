#ifndef KORVEL_PLATFORM_PRIVATE_FOLDER_ACCESS_WIN32_H
#define KORVEL_PLATFORM_PRIVATE_FOLDER_ACCESS_WIN32_H

// Who may reach Korvel's folders on Windows: the user's SID, an access list
// for the user alone, a folder's owner, and the emptying of folders that no
// running program holds. Shared by the temporary folder and the plots'
// private folders.

#include <windows.h>

#include <string>
#include <vector>

namespace KORVEL::platform {

// The current user's SID, from the process token; empty when it cannot be read.
std::vector<unsigned char> user_sid();

// The SID as text (S-1-5-...); empty when it cannot be converted.
std::wstring sid_text(PSID sid);

// A security descriptor whose protected DACL admits `sid` alone, with full
// access that files and folders made inside inherit.
class PrivateAccess {
public:
    explicit PrivateAccess(PSID sid);
    bool ok() const { return ok_; }
    SECURITY_DESCRIPTOR* descriptor() { return &descriptor_; }

private:
    std::vector<unsigned char> acl_;  // operator new's alignment is more than an ACL needs
    SECURITY_DESCRIPTOR descriptor_{};
    bool ok_ = false;
};

// A handle to the real folder at path (never a link or junction in its
// place) with READ_CONTROL, and WRITE_DAC when asked; null when there is none.
HANDLE open_real_folder(const std::wstring& path, bool write_dac);

// The owner's SID of the open object, copied; empty when it cannot be read.
std::vector<unsigned char> owner_of(HANDLE object);

// Why someone other than SYSTEM, the Administrators or the user could delete
// or rename entries of a folder with this owner and access list (or change
// the list so that they can); empty text when no one can.
std::string untrusted_reason(PSECURITY_DESCRIPTOR descriptor, PSID user);

// The same for the open folder's own owner and list.
std::string folder_untrusted_reason(HANDLE folder, PSID user);

// Deletes the folder at path and everything in it, unless a file in it (at
// any depth) is open: that file refuses to be opened without sharing, and
// the folder is left whole. Links and junctions inside are removed, never
// followed. True when the folder is gone.
bool remove_unless_held(const std::wstring& path);

}  // namespace KORVEL::platform

#endif
