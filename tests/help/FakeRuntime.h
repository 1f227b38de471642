/*
 * Finds the fake runtime library for a version and reads or clears the calls it recorded through
 * its exported functions. Handle opens the library with RTLD_NOLOAD, so these helpers see only a
 * copy that is already loaded; with no copy loaded, Calls gives an empty list and Reset does
 * nothing. Each successful Handle adds a reference that the helper drops with dlclose. Call
 * compares on every field, and toString lets QCOMPARE print Calls that differ.
 */
#pragma once

// The fake help runtimes built with the tests, and what the recording one was asked.

#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <dlfcn.h>

namespace FakeRuntime {

inline QString Path(const char* version)
{
    return QStringLiteral(FAKE_RUNTIME_DIR "/%1/libhhctrl.so").arg(QLatin1String(version));
}

struct Call
{
    bool Owner = false;
    QString File;
    unsigned Command = 0;
    std::uintptr_t Data = 0;
    bool operator==(const Call&) const = default;
};

inline void* Handle(const char* version)
{
    return dlopen(QFile::encodeName(Path(version)).constData(), RTLD_NOW | RTLD_NOLOAD);
}

inline QList<Call> Calls(const char* version)
{
    QList<Call> calls;
    void* handle = Handle(version);
    if (!handle)
        return calls;
    auto count = reinterpret_cast<int (*)()>(dlsym(handle, "FakeCallCount"));
    auto get = reinterpret_cast<void (*)(int, int*, const char**, unsigned*, std::uintptr_t*)>(
        dlsym(handle, "FakeCall"));
    // The count is asked for again on each pass.
    for (int i = 0; i < count(); ++i) {
        int owner = 0;
        const char* file = nullptr;
        Call call;
        get(i, &owner, &file, &call.Command, &call.Data);
        call.Owner = owner != 0;
        // The name points into the library's storage, so it is copied into a QString before
        // dlclose.
        call.File = QFile::decodeName(file);
        calls.append(call);
    }
    dlclose(handle);
    return calls;
}

inline void Reset(const char* version)
{
    if (void* handle = Handle(version)) {
        reinterpret_cast<void (*)()>(dlsym(handle, "FakeReset"))();
        dlclose(handle);
    }
}

} // namespace FakeRuntime

// QTest prints values with this overload and frees the qstrdup copy itself.
inline char* toString(const FakeRuntime::Call& call)
{
    return qstrdup(QStringLiteral("{owner %1, file \"%2\", command %3, data %4}")
                       .arg(call.Owner)
                       .arg(call.File)
                       .arg(call.Command)
                       .arg(quint64(call.Data))
                       .toUtf8()
                       .constData());
}
