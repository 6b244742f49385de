#include "platform/child_process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/process_creation_win32.h"
#include "platform/program_lookup_win32.h"

// The bounded write: Korvel's end of the pipe is non-blocking (PIPE_NOWAIT),
// so WriteFile takes what fits and says exactly how much; a full pipe is
// waited for on the child's process handle in short pauses that grow. A
// watchdog cancelling a blocked write (CancelSynchronousIo) would leave it
// unknown how much of the write reached the pipe. A caller's own writes
// through input() block as a pipe's do: the pipe is blocking outside
// write() once input() has been asked for, since the run-time drops what a
// non-blocking pipe does not take.

namespace KORVEL::platform {

CreateProcessWFunction create_process_w = &::CreateProcessW;

namespace {

// Room Korvel asks for in the pipe, four times a Linux pipe's: a writer that
// pauses on a full pipe finds it drained seldom, even by a quick reader.
constexpr DWORD pipe_size = 256 * 1024;

// Largest piece handed to one WriteFile. Wine writes a piece to a
// non-blocking pipe whole or not at all, so a piece must fit the room that a
// draining reader makes; Windows writes what fits.
constexpr std::size_t piece_size = 4096;

// The longest pause between two tries while the pipe stays full.
constexpr DWORD longest_pause_ms = 32;

// A handle closed at the end of its scope, unless released.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~OwnedHandle() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE release() {
        HANDLE h = handle_;
        handle_ = nullptr;
        return h;
    }
    void reset(HANDLE handle) {
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

private:
    HANDLE handle_;
};

SECURITY_ATTRIBUTES inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

// The NUL device, for writing, inheritable.
HANDLE open_null_device() {
    SECURITY_ATTRIBUTES attributes = inheritable();
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return nul == INVALID_HANDLE_VALUE ? nullptr : nul;
}

// The error file, opened for appending only, so that every write of the
// child lands at its end; the NUL device for an empty path. A reparse point
// (a symbolic link or junction) in its place is refused, not followed, as
// for the other private files.
HANDLE open_error_file(const std::string& path) {
    if (path.empty()) {
        return open_null_device();
    }
    SECURITY_ATTRIBUTES attributes = inheritable();
    OwnedHandle file(::CreateFileW(wide(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.get() == nullptr || !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return nullptr;
    }
    return file.release();
}

// An inheritable copy of the host's standard output, as _popen gave it to
// its child; the NUL device when the host has none (a GUI host such as Excel)
// or it cannot be passed on.
HANDLE child_output() {
    const HANDLE host_output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE copy = nullptr;
    if (host_output != nullptr && host_output != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), host_output, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
        return copy;
    }
    return open_null_device();
}

// The system's own cmd.exe, named in full so that no cmd.exe in the host's
// or the current folder is run in its place.
std::wstring command_processor() {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) + L"\\cmd.exe" : std::wstring(L"cmd.exe");
}

bool set_pipe_mode(HANDLE pipe, DWORD mode) { return ::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) != 0; }

// A job that ends everything in it once its last handle closes, even when
// the host dies; null when the system refuses one.
HANDLE kill_on_close_job() {
    OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.get() == nullptr ||
        !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return nullptr;
    }
    return job.release();
}

struct StartedProcess {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    DWORD id = 0;
};

// Creates cmd.exe /d /s /c "command_line" with exactly the three given
// handles as its standard handles and nothing else inherited, without a
// console window. With /s cmd drops the outer quotes and runs what they
// enclose as it stands; without it, cmd keeps the quotes only when nothing
// special stands between them and otherwise strips the line's first and last
// quote, which broke a program path such as "C:\Program Files (x86)\..."
// or one in a folder named R&D. /d skips the user's AutoRun commands, which
// would otherwise run before every gnuplot.
bool create_child(const std::wstring& command_line, HANDLE input, HANDLE output, HANDLE error, bool suspended,
                  StartedProcess& started) {
    HANDLE handles[] = {input, output, error};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        return false;
    }
    const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles,
                                                    nullptr, nullptr) != 0;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = list;
    const std::wstring application = command_processor();
    std::wstring line = L"cmd.exe /d /s /c \"" + command_line + L"\"";  // CreateProcessW may write into it
    const DWORD flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | (suspended ? CREATE_SUSPENDED : 0);
    PROCESS_INFORMATION info{};
    const bool created = listed && create_process_w(application.c_str(), &line[0], nullptr, nullptr, TRUE, flags,
                                                    nullptr, nullptr, &startup.StartupInfo, &info) != 0;
    ::DeleteProcThreadAttributeList(list);
    if (created) {
        started = StartedProcess{info.hProcess, info.hThread, info.dwProcessId};
    }
    return created;
}

// The text-mode stream's translation: each LF goes out as CR LF, so that
// write()'s bytes are the bytes a text-mode stream on the pipe would carry.
// Fills out with the translation of data from at on, up to about piece_size
// bytes, and returns how much of data it took.
std::size_t translate_piece(const char* data, std::size_t size, std::size_t at, std::string& out) {
    out.clear();
    std::size_t taken = 0;
    while (at + taken < size && out.size() + 2 <= piece_size) {
        const char c = data[at + taken++];
        if (c == '\n') out += '\r';
        out += c;
    }
    return taken;
}

}  // namespace

struct ChildProcess::State {
    HANDLE process = nullptr;
    HANDLE job = nullptr;  // null for a child that outlives the host
    DWORD id = 0;
    HANDLE pipe = nullptr;        // owned by stream
    std::FILE* stream = nullptr;  // null once the input is closed
    bool handed_out = false;      // input() was asked for: the pipe blocks outside write()
    bool stalled = false;         // the last write gave up on a full pipe
    std::optional<ChildExit> exit;
};

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& command_line, const std::string& error_file,
                                                  bool kill_with_host) {
    std::wstring line;
    OwnedHandle error;
    try {
        line = wide(command_line);
        error.reset(open_error_file(error_file));
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (error.get() == nullptr || !::CreatePipe(&read_end, &write_end, nullptr, pipe_size)) {
        return nullptr;
    }
    OwnedHandle child_input(read_end);
    // The stream owns Korvel's end from here on. That end stays non-blocking
    // while only write() uses it, so that no write can wait for ever.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        ::CloseHandle(write_end);
        return nullptr;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(::_fdopen(fd, "wt"), &std::fclose);
    if (stream == nullptr) {
        ::_close(fd);
        return nullptr;
    }
    OwnedHandle output(child_output());
    if (output.get() == nullptr || !set_pipe_mode(write_end, PIPE_READMODE_BYTE | PIPE_NOWAIT) ||
        !::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        return nullptr;
    }
    OwnedHandle job(kill_with_host ? kill_on_close_job() : nullptr);
    StartedProcess started;
    if (!create_child(line, read_end, output.get(), error.get(), job.get() != nullptr, started)) {
        return nullptr;
    }
    OwnedHandle thread(started.thread);
    // Started suspended, so that neither cmd nor what it starts runs for an
    // instant outside the job. Should the system refuse the job (an old
    // Windows whose host already runs in a job of its own), the child runs
    // without one.
    if (job.get() != nullptr) {
        if (!::AssignProcessToJobObject(job.get(), started.process)) {
            job.reset(nullptr);
        }
        ::ResumeThread(thread.get());
    }
    auto state = std::make_unique<State>();
    state->process = started.process;
    state->job = job.release();
    state->id = started.id;
    state->pipe = write_end;
    state->stream = stream.release();
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Closing the job's handle ends a child that still runs in it: that is what
// the job is for, so that no gnuplot outlives the host that needed it.
ChildProcess::~ChildProcess() {
    close_input();
    if (state_->job != nullptr) ::CloseHandle(state_->job);
    ::CloseHandle(state_->process);
}

std::FILE* ChildProcess::input() {
    if (state_->stream != nullptr && !state_->handed_out) {
        // The caller's own writes block as a pipe's do.
        set_pipe_mode(state_->pipe, PIPE_READMODE_BYTE | PIPE_WAIT);
        state_->handed_out = true;
    }
    return state_->stream;
}

// Tries pieces while the pipe takes them. A full pipe is waited for in
// pauses that double up to longest_pause_ms, each a wait on the child, so
// that a child that ends meanwhile is seen at once; any progress restarts
// the bound. After a stall the first full pipe gives up at once.
WriteOutcome ChildProcess::write(const char* data, std::size_t size, double stall_seconds, std::size_t* taken) {
    State& s = *state_;
    if (taken != nullptr) *taken = 0;
    if (s.stream == nullptr || s.exit) {
        return WriteOutcome::ended;
    }
    if (s.handed_out) {
        // The caller's unflushed bytes go first, as the caller's own write.
        std::fflush(s.stream);
        set_pipe_mode(s.pipe, PIPE_READMODE_BYTE | PIPE_NOWAIT);
    }
    struct BlockingAgain {
        State& s;
        ~BlockingAgain() {
            if (s.handed_out && s.stream != nullptr) set_pipe_mode(s.pipe, PIPE_READMODE_BYTE | PIPE_WAIT);
        }
    } blocking_again{s};

    // During an unload a full pipe gets no more than the unload has left.
    double bound_seconds = stall_seconds;
    if (const auto left = unload_time_left()) {
        bound_seconds = std::min(bound_seconds, std::chrono::duration<double>(*left).count());
    }
    const auto bound = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bound_seconds));
    std::string piece;
    std::size_t at = 0;
    std::size_t piece_at = 0;
    Clock::time_point last_progress = Clock::now();
    DWORD pause_ms = 0;
    std::size_t piece_from = 0;  // where in data the piece's bytes come from
    // The bytes of data that went out whole: those before the piece, and
    // those of the piece whose translation has gone (an LF only once its
    // CR LF has).
    const auto report_taken = [&] {
        if (taken == nullptr) return;
        std::size_t source = 0;
        for (std::size_t i = 0; i < piece_at; ++i) {
            if (!(piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n' &&
                  data[piece_from + source] == '\n'))
                ++source;
        }
        *taken = piece_from + source;
    };
    while (true) {
        if (piece_at == piece.size()) {
            if (at == size) {
                if (taken != nullptr) *taken = size;
                return WriteOutcome::written;
            }
            piece_from = at;
            at += translate_piece(data, size, at, piece);
            piece_at = 0;
        }
        DWORD done = 0;
        if (!::WriteFile(s.pipe, piece.data() + piece_at, static_cast<DWORD>(piece.size() - piece_at), &done,
                         nullptr)) {
            return WriteOutcome::ended;  // the reader has closed its end
        }
        if (done > 0) {
            piece_at += done;
            last_progress = Clock::now();
            pause_ms = 0;
            s.stalled = false;
            continue;
        }
        // After a stall, a short look: enough for a gnuplot that reads
        // again to make room, little for one that does not.
        if ((s.stalled && Clock::now() - last_progress >= std::chrono::milliseconds(50)) ||
            Clock::now() - last_progress >= bound) {
            s.stalled = true;
            report_taken();
            return WriteOutcome::stalled;
        }
        pause_ms = std::min<DWORD>(longest_pause_ms, pause_ms == 0 ? 1 : 2 * pause_ms);
        if (::WaitForSingleObject(s.process, pause_ms) == WAIT_OBJECT_0) {
            ended();
            return WriteOutcome::ended;
        }
    }
}

std::optional<ChildExit> ChildProcess::ended() {
    State& s = *state_;
    if (!s.exit && ::WaitForSingleObject(s.process, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(s.process, &code);
        s.exit = ChildExit{false, static_cast<int>(code), std::string()};
    }
    return s.exit;
}

void ChildProcess::close_input() {
    State& s = *state_;
    if (s.stream == nullptr) {
        return;
    }
    // Non-blocking for the stream's last flush: it writes what fits.
    set_pipe_mode(s.pipe, PIPE_READMODE_BYTE | PIPE_NOWAIT);
    std::fclose(s.stream);
    s.stream = nullptr;
    s.pipe = nullptr;
}

bool ChildProcess::wait_until(Clock::time_point deadline) {
    if (ended()) {
        return true;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const DWORD timeout = left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
    ::WaitForSingleObject(state_->process, timeout);
    return ended().has_value();
}

void ChildProcess::terminate() {
    State& s = *state_;
    if (s.job != nullptr) {
        ::TerminateJobObject(s.job, 1);
    } else {
        ::TerminateProcess(s.process, 1);
    }
    // Termination completes asynchronously, but promptly. During an unload
    // the wait takes only what is left of the unload's second: the job ends
    // the child all the same, and nothing after this needs it gone.
    DWORD wait_ms = 5000;
    if (const auto left = unload_time_left()) {
        wait_ms = std::min<DWORD>(wait_ms, static_cast<DWORD>(left->count()));
    }
    ::WaitForSingleObject(s.process, wait_ms);
    ended();
}

long ChildProcess::id() const { return static_cast<long>(state_->id); }

std::optional<double> close_wait_cap_seconds() {
    if (const auto left = unload_time_left()) {
        return std::chrono::duration<double>(*left).count();
    }
    return std::nullopt;
}

}  // namespace KORVEL::platform
