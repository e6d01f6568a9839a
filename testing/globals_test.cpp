// Every global of the door library and the board, found in this program's
// own symbol table (every object file of both is linked in, used or not),
// must have told the reset registry how it starts over, or why it is kept:
// a global that a new unit adds and forgets fails here, by name.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/platform/global_reset.h"

namespace {

struct Global {
  std::string name;
  uintptr_t address;
};

std::string Demangled(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || text == nullptr) return name;
  std::string result = text;
  std::free(text);
  return result;
}

// Where the program was loaded: symbol values are offsets from it.
uintptr_t LoadBase() {
  uintptr_t base = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uintptr_t*>(data) = info->dlpi_addr;
        return 1;  // the first is the program itself
      },
      &base);
  return base;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The library's objects in the sections a program writes while it runs.
// Constants (.rodata, and .data.rel.ro, which is read-only once the
// program is loaded) are no state.
std::vector<Global> WritableGlobals() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::vector<char> image((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::vector<Global> found;
  if (image.size() < sizeof(Elf64_Ehdr)) return found;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  const char* section_names = image.data() + sections[header->e_shstrndx].sh_offset;
  const uintptr_t base = LoadBase();
  for (int s = 0; s < header->e_shnum; ++s) {
    if (sections[s].sh_type != SHT_SYMTAB) continue;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[s].sh_offset);
    const size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
    const char* names = image.data() + sections[sections[s].sh_link].sh_offset;
    for (size_t i = 0; i < count; ++i) {
      const Elf64_Sym& symbol = symbols[i];
      const int type = ELF64_ST_TYPE(symbol.st_info);
      if ((type != STT_OBJECT && type != STT_TLS) || symbol.st_size == 0) continue;
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE) continue;
      const std::string section = section_names + sections[symbol.st_shndx].sh_name;
      if (section != ".data" && section != ".bss" && section != ".tdata" && section != ".tbss") {
        continue;
      }
      const std::string name = Demangled(names + symbol.st_name);
      // The library and the board; not the tests' own support.
      if (!StartsWith(name, "door::") && !StartsWith(name, "board::")) continue;
      if (StartsWith(name, "door::testing::")) continue;
      found.push_back(Global{name, base + symbol.st_value});
    }
  }
  return found;
}

TEST(Globals, EveryGlobalOfTheLibraryIsResetOrKeptOnPurpose) {
  const std::vector<Global> globals = WritableGlobals();
  // The symbol table was read: the session record is there at the least.
  bool saw_session = false;
  for (const Global& global : globals) {
    if (global.name == "door::DoorSession") saw_session = true;
    // Its first byte is enough to tell which object it is; a sanitizer may
    // pad the object past its type's size.
    EXPECT_TRUE(
        door::platform::IsRegisteredGlobal(reinterpret_cast<const void*>(global.address), 1))
        << global.name
        << " has no reset: register it beside its definition with platform::GlobalReset, "
           "or with platform::GlobalKept saying why it stays";
  }
  EXPECT_TRUE(saw_session) << "no symbols read from /proc/self/exe (" << globals.size() << ")";
}

}  // namespace
