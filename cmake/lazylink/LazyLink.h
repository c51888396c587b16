// A shared library that a program opens on the first call into it (see LazyLink.cmake).
#pragma once

#define TEMBRIX_LAZY_HIDDEN __attribute__((visibility("hidden")))

#ifdef __cplusplus
extern "C" {
#endif

struct LazyLibrary
{
    const char* soname;
    const char* const* names; // the functions, in the order of their stubs
    void** slots;             // each function's address once bound, else 0
    void* handle;             // once opened
};

// The address of the library's function `index`, opened and bound on the first call; a line
// on standard error and exit status 127 when that fails, as when a program cannot start.
void* tembrixLazyBind(struct LazyLibrary* lib, unsigned index) TEMBRIX_LAZY_HIDDEN;

#ifdef __cplusplus
}
#endif

// A function's stub: jumps to the bound address, else binds it through tembrixLazyTrampoline
// (which keeps every argument register) and jumps there.
#define TEMBRIX_LAZY_STUB(name, lib, index)                                                        \
    ".globl " #name "\n.hidden " #name "\n.type " #name ",@function\n.p2align 4\n" #name           \
    ":\n endbr64\n movq " #lib "_slots+8*" #index "(%rip),%r11\n testq %r11,%r11\n jz 1f\n"        \
    " jmpq *%r11\n1:\n leaq " #lib "(%rip),%r10\n movl $" #index ",%r11d\n"                        \
    " jmp tembrixLazyTrampoline\n.size " #name ",.-" #name "\n"
