#pragma once
// Where content files come from. Content reads through this and nothing else, so the game can
// take its content from a folder on desktop and from the packaged assets on a phone.
//
// Paths are relative to the content root with '/' separators ("scenes/Village.json"); "" is the
// root itself.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lootvale::platform {

class ContentSource {
public:
    virtual ~ContentSource() = default;
    virtual bool IsFile(std::string_view path) const = 0;
    virtual bool IsFolder(std::string_view path) const = 0;
    // The whole file, or nothing with the reason in `error`.
    virtual std::optional<std::string> Read(std::string_view path, std::string& error) const = 0;
    // Every file under a folder, at any depth, as root-relative paths in sorted order.
    virtual std::vector<std::string> ListFiles(std::string_view folder) const = 0;

    // Content files are small; a huge file in their place must not exhaust memory.
    static constexpr size_t kMaxFileBytes = 64u * 1024u * 1024u;
};

// A folder on disk (desktop builds, tests).
class FolderContentSource : public ContentSource {
public:
    explicit FolderContentSource(std::filesystem::path root) : _root(std::move(root)) {}
    bool IsFile(std::string_view path) const override;
    bool IsFolder(std::string_view path) const override;
    std::optional<std::string> Read(std::string_view path, std::string& error) const override;
    std::vector<std::string> ListFiles(std::string_view folder) const override;

private:
    std::filesystem::path _root;
};

// Files opened through SDL_RWops, which on Android reads the APK's assets, with the list of files
// from an index written when the content is packed (assets cannot be listed by folder): one
// root-relative path a line in `index.txt` at the root. Used on Android; works on any folder that
// has an index, which is how it is tested.
class PackedContentSource : public ContentSource {
public:
    static constexpr const char* kIndexFile = "index.txt";
    // Reads the index; a missing index is an empty content set (IsFolder("") is false).
    explicit PackedContentSource(std::string root);
    bool IsFile(std::string_view path) const override;
    bool IsFolder(std::string_view path) const override;
    std::optional<std::string> Read(std::string_view path, std::string& error) const override;
    std::vector<std::string> ListFiles(std::string_view folder) const override;

private:
    std::string _root;  // "" or ends in '/'
    std::vector<std::string> _files;  // sorted
    bool _indexed = false;
};

// The source the game uses for a content root on this platform.
std::shared_ptr<const ContentSource> OpenContentSource(const std::filesystem::path& root);

// Writes the index PackedContentSource reads, listing every file under `root` (packing step).
bool WriteContentIndex(const std::filesystem::path& root, std::string& error);

}  // namespace lootvale::platform
