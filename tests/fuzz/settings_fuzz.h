#pragma once

#include "fuzz/store_inputs.h"
#include "support/settings_fixtures.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The pieces both settings fuzz targets share: one offscreen application and one temporary
// home for the whole run, files written so that the native store really re-reads them, and the
// checks every input must pass.
namespace velvix::fuzz {

// Once per process, from LLVMFuzzerInitialize.
void initialise();

using test::forget_native_store;
using test::native_store_file;
using test::remove_path;

// Loads a store from whatever the two places hold, checks that it holds every key of the
// table, builds the window over it at the top of an hour, ticks once and paints once with the
// hour's alert under way, and checks that what the window saved reads back. Any failure stops
// the process, so the fuzzer keeps the input.
void load_and_show();

} // namespace velvix::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
