/*
 * Serves content files in two ways: straight from a folder, where the file system answers each
 * question, or through SDL_RWops, where a sorted list loaded from an index file tells which files
 * and folders exist. OpenContentSource picks the second on Android and the first elsewhere.
 * WriteContentIndex has to run over the content before the SDL route can list it, and it finds the
 * files with the folder reader.
 */
#include "platform/ContentSource.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace lootvale::platform {

namespace fs = std::filesystem;

namespace {

// Leaves exactly one trailing slash, so "Items" and "Items/" both give "Items/". The slash keeps a
// search for "Items" from matching "ItemsOld/a.json". An empty folder gives "", which matches
// every path and so means the whole root.
std::string FolderPrefix(std::string_view folder) {
    std::string prefix(folder);
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    if (!prefix.empty()) prefix += '/';
    return prefix;
}

}  // namespace

// ---- a folder ----

bool FolderContentSource::IsFile(std::string_view path) const {
    std::error_code ec;
    return fs::is_regular_file(_root / path, ec);
}

bool FolderContentSource::IsFolder(std::string_view path) const {
    std::error_code ec;
    return fs::is_directory(path.empty() ? _root : _root / path, ec);
}

std::optional<std::string> FolderContentSource::Read(std::string_view path, std::string& error) const {
    fs::path file = _root / path;
    std::error_code ec;
    // On some systems a folder can be opened as a stream, so it is ruled out first.
    if (fs::is_directory(file, ec)) {
        error = "it is a folder";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return std::nullopt;
    }
    // On failure file_size returns the largest uintmax_t, so the limit is tested only when `ec` is
    // clear.
    uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > kMaxFileBytes) {
        error = "it is " + std::to_string(size) + " bytes, more than a content file may have";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        error = "reading the file failed";
        return std::nullopt;
    }
    return std::move(ss).str();
}

std::vector<std::string> FolderContentSource::ListFiles(std::string_view folder) const {
    std::vector<std::string> out;
    fs::path dir = folder.empty() ? _root : _root / folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) out.push_back(it->path().lexically_relative(_root).generic_string());
    }
    // Directory iteration has no defined order; sorting gives the same list on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// ---- packed, through SDL_RWops ----

PackedContentSource::PackedContentSource(std::string root) : _root(std::move(root)) {
    // Read joins root and path as plain text, so the slash must be in place before the index is
    // read.
    if (!_root.empty() && _root.back() != '/') _root += '/';
    std::string error;
    std::optional<std::string> index = Read(kIndexFile, error);
    if (!index) return;
    _indexed = true;
    std::istringstream lines(*index);
    for (std::string line; std::getline(lines, line);) {
        // An index with Windows line ends would otherwise leave '\r' on each path, and no lookup
        // would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) _files.push_back(line);
    }
    // The binary searches in IsFile, IsFolder and ListFiles need this order.
    std::sort(_files.begin(), _files.end());
    _files.erase(std::unique(_files.begin(), _files.end()), _files.end());
}

bool PackedContentSource::IsFile(std::string_view path) const {
    return std::binary_search(_files.begin(), _files.end(), path, std::less<>());
}

bool PackedContentSource::IsFolder(std::string_view path) const {
    if (path.empty()) return _indexed;
    std::string prefix = FolderPrefix(path);
    // The index holds no folders, so one exists if a file lies below it: "scenes" becomes
    // "scenes/", and the first path not less than that must start with it, as
    // "scenes/Village.json" does.
    auto it = std::lower_bound(_files.begin(), _files.end(), prefix);
    return it != _files.end() && it->starts_with(prefix);
}

std::optional<std::string> PackedContentSource::Read(std::string_view path, std::string& error) const {
    std::string name = _root + std::string(path);
    SDL_RWops* rw = SDL_RWFromFile(name.c_str(), "rb");
    if (!rw) {
        error = "cannot open the file";
        return std::nullopt;
    }
    Sint64 size = SDL_RWsize(rw);
    // SDL_RWsize is negative when the size is unknown, which passes here; the check inside the
    // loop then enforces the limit.
    if (size > static_cast<Sint64>(kMaxFileBytes)) {
        SDL_RWclose(rw);
        error = "it is " + std::to_string(size) + " bytes, more than a content file may have";
        return std::nullopt;
    }
    std::string text;
    char chunk[16384];
    for (;;) {
        size_t n = SDL_RWread(rw, chunk, 1, sizeof chunk);
        if (n == 0) break;
        text.append(chunk, n);
        if (text.size() > kMaxFileBytes) {
            SDL_RWclose(rw);
            error = "it is larger than a content file may be";
            return std::nullopt;
        }
    }
    SDL_RWclose(rw);
    return text;
}

std::vector<std::string> PackedContentSource::ListFiles(std::string_view folder) const {
    std::string prefix = FolderPrefix(folder);
    std::vector<std::string> out;
    for (auto it = std::lower_bound(_files.begin(), _files.end(), prefix);
         it != _files.end() && it->starts_with(prefix); ++it)
        out.push_back(*it);
    return out;
}

std::shared_ptr<const ContentSource> OpenContentSource(const fs::path& root) {
#if defined(__ANDROID__)
    return std::make_shared<PackedContentSource>(root.generic_string());
#else
    return std::make_shared<FolderContentSource>(root);
#endif
}

bool WriteContentIndex(const fs::path& root, std::string& error) {
    FolderContentSource folder(root);
    if (!folder.IsFolder("")) {
        error = root.string() + ": the content folder does not exist";
        return false;
    }
    // Opening creates the index before the folder is listed, so the loop has to skip it by name.
    std::ofstream out(root / PackedContentSource::kIndexFile, std::ios::binary | std::ios::trunc);
    for (const std::string& file : folder.ListFiles(""))
        if (file != PackedContentSource::kIndexFile) out << file << "\n";
    // Closing flushes the buffer, so the test below also catches a failure in the last write.
    out.close();
    if (!out) {
        error = (root / PackedContentSource::kIndexFile).string() + ": could not be written";
        return false;
    }
    return true;
}

}  // namespace lootvale::platform
