/*
 * Writes a temporary file with POSIX calls and renames it over the target. StreamedFile carries
 * the state between calls: the open descriptor, the first error, and done_, which ends appending
 * and turns off the destructor's clean-up. The order is Open, then Append as often as needed, then
 * Commit or Keep. WriteFileWhole runs that sequence in one call, while ProbeWrite stops after the
 * target check and the making of a temporary file.
 */
#include "engine/services/FileWrite.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Makes "<name>.part-<pid>[-n]" beside `path`, never an existing file or a link. The descriptor,
// or -1 with errno set.
int MakeTemp(const fs::path& path, fs::path& temp) {
    const std::string base = path.filename().string() + ".part-" + std::to_string(::getpid());
    // For run.txt and process 4120 the names tried are run.txt.part-4120, then run.txt.part-4120-1
    // up to -99. Only a taken name leads to another try; a different error would meet the next
    // name too.
    for (int n = 0; n < 100; ++n) {
        temp = path.parent_path() / (n == 0 ? base : base + "-" + std::to_string(n));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool WriteAllBytes(int fd, std::string_view bytes, int& errnum) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            errnum = errno;
            return false;
        }
        // The system may take only part of the bytes: if 4 of 10 are written, the loop goes on
        // with the other 6.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Empty when `path` is free or a regular file (which may be replaced), else why not.
std::string CheckTarget(const fs::path& path) {
    struct stat st {};
    // Uses lstat so that a link is seen as a link. A failed lookup counts as free here; a missing
    // folder is then reported when the temporary file is made.
    if (::lstat(path.c_str(), &st) != 0) {
        return {};
    }
    if (S_ISLNK(st.st_mode)) {
        return "is a link (give the file itself)";
    }
    if (S_ISDIR(st.st_mode)) {
        return "is a folder";
    }
    if (!S_ISREG(st.st_mode)) {
        return "is not a regular file (a device, a pipe or a socket)";
    }
    return {};
}

// Folders of the path are synced so the rename outlives a power cut; a failure there is not the
// file's and is not reported.
void SyncFolder(const fs::path& path) {
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string WriteFailureText(int errnum) {
    switch (errnum) {
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EFBIG:
        return "the file would be larger than this process may write";
    case ENOENT:
        return "no such folder";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the file system is read-only";
    case EISDIR:
        return "is a folder";
    case ENAMETOOLONG:
        return "the name is too long";
    case EIO:
        return "an input/output error on the disk";
    default:
        return std::strerror(errnum);
    }
}

std::string WriteFileWhole(const fs::path& path, std::string_view bytes) {
    std::string error;
    std::unique_ptr<StreamedFile> f = StreamedFile::Open(path, error);
    if (!f) {
        return error;
    }
    // The result can be ignored: a failure stays in error_, and Commit returns it and removes the
    // temporary file.
    f->Append(bytes);
    return f->Commit();
}

// Writes no bytes, so a disk too full for the data may still show only in a later Append.
std::string ProbeWrite(const fs::path& path) {
    if (std::string why = CheckTarget(path); !why.empty()) {
        return why;
    }
    fs::path temp;
    const int fd = MakeTemp(path, temp);
    if (fd < 0) {
        return WriteFailureText(errno);
    }
    ::close(fd);
    ::unlink(temp.c_str());
    return {};
}

std::unique_ptr<StreamedFile> StreamedFile::Open(const fs::path& path, std::string& error) {
    if (path.empty() || !path.has_filename()) {
        error = "no file name";
        return nullptr;
    }
    if (std::string why = CheckTarget(path); !why.empty()) {
        error = std::move(why);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used.
    std::unique_ptr<StreamedFile> f(new StreamedFile());
    f->path_ = path;
    f->fd_ = MakeTemp(path, f->temp_);
    if (f->fd_ < 0) {
        error = WriteFailureText(errno);
        return nullptr;
    }
    return f;
}

// Keep sets done_ as well, which is how its temporary file outlives the object.
StreamedFile::~StreamedFile() {
    if (!done_) {
        Close();
        ::unlink(temp_.c_str());
    }
}

bool StreamedFile::Append(std::string_view bytes) {
    if (done_ || fd_ < 0 || !error_.empty()) {
        return false;
    }
    int errnum = 0;
    if (!WriteAllBytes(fd_, bytes, errnum)) {
        error_ = WriteFailureText(errnum);
        return false;
    }
    // Counts only appends that succeeded whole; a failed one may have left some of its bytes in
    // the temporary file.
    written_ += bytes.size();
    return true;
}

void StreamedFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::string StreamedFile::Commit() {
    if (done_) {
        return committed_ ? std::string() : error_;
    }
    done_ = true;
    // The sync must come before the rename, or a power cut could leave the target's name on
    // incomplete data. EINVAL means the file cannot be synced at all and is accepted.
    if (error_.empty() && ::fsync(fd_) != 0 && errno != EINVAL) {
        error_ = WriteFailureText(errno);
    }
    // Closed even after an error so the descriptor is not leaked. Some file systems report a
    // failed write only here, so the result counts, but it does not replace an earlier error.
    const int closed = ::close(fd_);
    if (error_.empty() && closed != 0) {
        error_ = WriteFailureText(errno);
    }
    fd_ = -1;
    if (error_.empty()) {
        // Checked again: something else may have put a folder or a device there meanwhile.
        error_ = CheckTarget(path_);
    }
    // The rename swaps the file in one step: a reader opening the path gets the old content or the
    // new, not a mixture.
    if (error_.empty() && ::rename(temp_.c_str(), path_.c_str()) != 0) {
        error_ = WriteFailureText(errno);
    }
    if (!error_.empty()) {
        ::unlink(temp_.c_str());
        return error_;
    }
    committed_ = true;
    SyncFolder(path_);
    return {};
}

void StreamedFile::Keep() {
    if (!done_) {
        done_ = true;
        Close();
    }
}

} // namespace engine
