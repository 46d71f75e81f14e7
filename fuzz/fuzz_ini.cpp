// Arbitrary bytes as a GBK INI file.

#include "pm/inifile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The whole input is handed to the parser as raw bytes, with no size or encoding checks first.
    const pm::IniFile ini = pm::IniFile::fromBytes(bytes);
    // Looks up the "lj" key in every parsed section and discards the result, so only crashes or
    // hangs count as failures.
    for (const QString& section : ini.sections()) (void)ini.readString(section, QStringLiteral("lj"));
    return 0;
}
