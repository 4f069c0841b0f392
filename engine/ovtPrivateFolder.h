// The private folder an export writes into, beside its output. It is held open from the moment it
// is made, and everything the export does to what is inside it (examine, read, remove, move the
// finished movie out) goes through that open folder, never through its name again: the output
// folder may be shared, and whoever can write there can move the private folder away and put a
// link to one of their own choosing in its place. Through the held folder such a swap leads
// nowhere. The encoders, which are other programs, start in the held folder (see Descriptor) and
// are given names relative to it, so they never go through its name either.
#pragma once

#include <sys/types.h>

#include <string>

class ovtPrivateFolder {
public:
    ovtPrivateFolder() = default;
    // Closes the folder; it does not remove it.
    ~ovtPrivateFolder();
    ovtPrivateFolder(const ovtPrivateFolder&) = delete;
    ovtPrivateFolder& operator=(const ovtPrivateFolder&) = delete;

    // Makes a fresh folder named `prefix` + six random characters in `parent`, readable by its
    // owner alone, and holds it open. False with errno set when it cannot be made; a folder that
    // is not the one just made when it is opened (swapped already) is given up and refused with
    // EEXIST.
    bool Make(const std::string& parent, const char* prefix);
    // The folder's path as it was made: what messages and the session log show the user.
    [[nodiscard]] const std::string& Path() const { return path_; }
    // The open folder, for a child to start in (close-on-exec; -1 when none is held). It stays
    // this object's.
    [[nodiscard]] int Descriptor() const { return fd_; }
    // The name inside the folder that `path` gives (Path() + "/" + name); empty for a path
    // elsewhere or further down.
    [[nodiscard]] std::string NameOf(const std::string& path) const;

    // Size of the regular file of that name inside, -1 when there is none (a link is none).
    [[nodiscard]] long long RegularFileSize(const std::string& name) const;
    // Whether anything of that name is inside.
    [[nodiscard]] bool Has(const std::string& name) const;
    // A descriptor for reading the file of that name inside (a link is not followed), -1 when
    // it cannot be opened. The caller closes it.
    [[nodiscard]] int OpenForReading(const std::string& name) const;
    // Removes the file of that name inside; true when it is gone (or was never there).
    bool RemoveFile(const std::string& name);
    // Moves the file of that name inside onto `target` in one rename (a link at `target` is
    // replaced, not followed). False with errno set.
    bool MoveOut(const std::string& name, const std::string& target);
    // Removes everything inside, then the folder itself when its name still leads to it, and
    // closes it. False (and the folder kept open) when something inside could not be removed.
    bool Remove();

private:
    int fd_ = -1;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};
