/*
 * Passes texts from the calling thread to one writer thread through a map of jobs by file and a
 * queue that fixes their order. Loop takes a job out under the mutex, writes it with the mutex
 * released, then records the outcome and wakes the waiters. Flush and Discard wait on that
 * wake-up.
 */
#include "platform/FileWriter.h"

#include <algorithm>
#include <utility>

#include "platform/Files.h"

namespace lootvale::platform {

FileWriter::FileWriter(const Files& files) : _files(files) {}

FileWriter::~FileWriter() {
    Flush();
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void FileWriter::Write(const std::filesystem::path& file, std::string text, Starting starting, Done done) {
    const std::string key = file.string();
    {
        std::lock_guard lock(_mutex);
        // A file already waiting keeps its place and only its job is replaced: handing over A, B,
        // then A again writes the newer A first, then B.
        auto [it, added] = _waiting.try_emplace(key);
        it->second = Job{std::move(text), std::move(starting), std::move(done)};
        if (added) _order.push_back(key);
        if (!_thread.joinable()) _thread = std::thread(&FileWriter::Loop, this);
    }
    _wake.notify_one();
}

std::optional<std::string> FileWriter::Pending(const std::filesystem::path& file) const {
    const std::string key = file.string();
    std::lock_guard lock(_mutex);
    if (auto it = _waiting.find(key); it != _waiting.end()) return it->second.text;
    if (_current == key) return _currentText;
    return std::nullopt;
}

bool FileWriter::Flush() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [&] { return IdleLocked(); });
    return _failing.empty();
}

void FileWriter::Discard(const std::filesystem::path& file) {
    const std::string key = file.string();
    std::unique_lock lock(_mutex);
    if (_waiting.erase(key) > 0) _order.erase(std::find(_order.begin(), _order.end(), key));
    _idle.wait(lock, [&] { return _current != key; });
    _failing.erase(key);
}

void FileWriter::Loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stop || !_order.empty(); });
        if (_order.empty()) return;  // stopping with nothing left
        std::string file = std::move(_order.front());
        _order.pop_front();
        auto node = _waiting.extract(file);
        Job job = std::move(node.mapped());
        // Set under the same lock that took the job out of the map, so Pending, Flush and Discard
        // never find the file in neither place.
        _current = file;
        _currentText = job.text;
        const bool failedBefore = _failing.count(file) > 0;
        lock.unlock();

        if (job.starting) job.starting(job.text);
        const bool stored = _files.WriteAllText(file, job.text);
        // The hook runs before _current is cleared, so Flush and Discard return only after it has
        // finished.
        if (job.done) job.done(job.text, stored, failedBefore);

        lock.lock();
        if (stored)
            _failing.erase(file);
        else
            _failing.insert(file);
        _current.reset();
        _currentText.clear();
        _idle.notify_all();
    }
}

}  // namespace lootvale::platform
