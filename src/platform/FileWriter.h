#pragma once
// Whole-file writes on a writer thread, for files replaced often during play (the bag file).
//
// Write() hands a file's new text over and returns at once; the writer thread replaces the file
// through Files::WriteAllText (temporary file, flush, rename, directory flush), so the frame
// thread never waits for the disk. Per file the newest text wins: a text still waiting when a
// newer one for the same file arrives is dropped, never written after it. Files are written one
// at a time, in the order they were handed over.
//
// Anything that reads such a file back must ask Pending() first (or Flush()); anything that
// deletes it must Discard() first, or a waiting write would bring it back.
//
// Write, Pending, Flush and Discard are called from one thread (the frame thread). The hooks run
// on the writer thread and must not call back into the writer.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace lootvale::platform {

class Files;

class FileWriter {
public:
    // On the writer thread, just before the text is written.
    using Starting = std::function<void(std::string_view text)>;
    // On the writer thread, once the write is over: `stored` whether it reached the disk,
    // `failedBefore` whether the last write of this file had failed.
    using Done = std::function<void(std::string_view text, bool stored, bool failedBefore)>;

    explicit FileWriter(const Files& files);
    ~FileWriter();  // Flush(), then ends the thread
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Queues `text` as the file's next content, replacing a text of the same file not yet begun.
    // The thread starts with the first write.
    void Write(const std::filesystem::path& file, std::string text, Starting starting = {}, Done done = {});
    // The newest text handed over for `file` and not yet finished (waiting or being written).
    std::optional<std::string> Pending(const std::filesystem::path& file) const;
    // Waits until every text handed over has been tried. True when the last write of every
    // file reached the disk.
    bool Flush();
    // Drops the text waiting for `file` and waits for a write of it already under way, so the
    // file can be deleted without a write bringing it back.
    void Discard(const std::filesystem::path& file);

private:
    struct Job {
        std::string text;
        Starting starting;
        Done done;
    };
    void Loop();
    bool IdleLocked() const { return _order.empty() && !_current; }

    const Files& _files;
    mutable std::mutex _mutex;
    std::condition_variable _wake;  // frame → writer: work or stop
    std::condition_variable _idle;  // writer → frame: a write finished
    std::deque<std::string> _order;       // files waiting, each once, oldest first
    std::map<std::string, Job> _waiting;  // by file
    std::optional<std::string> _current;  // the file being written
    std::string _currentText;
    std::set<std::string> _failing;  // files whose last write failed
    bool _stop = false;
    std::thread _thread;
};

}  // namespace lootvale::platform
