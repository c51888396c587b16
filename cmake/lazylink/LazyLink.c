#define _GNU_SOURCE
#include "LazyLink.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

static pthread_mutex_t bindLock = PTHREAD_MUTEX_INITIALIZER;

void* tembrixLazyBind(struct LazyLibrary* lib, unsigned index)
{
    pthread_mutex_lock(&bindLock);
    void* f = __atomic_load_n(&lib->slots[index], __ATOMIC_ACQUIRE);
    if (!f) {
        if (!lib->handle) lib->handle = dlopen(lib->soname, RTLD_NOW | RTLD_LOCAL);
        if (lib->handle) f = dlsym(lib->handle, lib->names[index]);
        if (!f) {
            const char* why = dlerror();
            fprintf(stderr, "%s: cannot load %s from %s: %s\n", program_invocation_short_name,
                    lib->names[index], lib->soname, why ? why : "not found");
            _exit(127);
        }
        __atomic_store_n(&lib->slots[index], f, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&bindLock);
    return f;
}

// In: %r10 the library, %r11 the function's index, the caller's arguments untouched. Keeps the
// argument registers (and %rax, the vector count of a variadic call) across the binding, then
// jumps to the function as if it had been called directly. The stack is 16-byte aligned at the
// call: 8 (return address) + 7 pushes + 128, and the unwind information holds there.
__asm__(".pushsection .text\n"
        ".globl tembrixLazyTrampoline\n"
        ".hidden tembrixLazyTrampoline\n"
        ".type tembrixLazyTrampoline,@function\n"
        ".p2align 4\n"
        "tembrixLazyTrampoline:\n"
        " .cfi_startproc\n"
        " endbr64\n"
        " pushq %rdi\n pushq %rsi\n pushq %rdx\n pushq %rcx\n pushq %r8\n pushq %r9\n pushq %rax\n"
        " subq $128,%rsp\n"
        " .cfi_adjust_cfa_offset 184\n"
        " movdqu %xmm0,0(%rsp)\n movdqu %xmm1,16(%rsp)\n movdqu %xmm2,32(%rsp)\n"
        " movdqu %xmm3,48(%rsp)\n movdqu %xmm4,64(%rsp)\n movdqu %xmm5,80(%rsp)\n"
        " movdqu %xmm6,96(%rsp)\n movdqu %xmm7,112(%rsp)\n"
        " movq %r10,%rdi\n movl %r11d,%esi\n"
        " call tembrixLazyBind\n"
        " movq %rax,%r11\n"
        " movdqu 0(%rsp),%xmm0\n movdqu 16(%rsp),%xmm1\n movdqu 32(%rsp),%xmm2\n"
        " movdqu 48(%rsp),%xmm3\n movdqu 64(%rsp),%xmm4\n movdqu 80(%rsp),%xmm5\n"
        " movdqu 96(%rsp),%xmm6\n movdqu 112(%rsp),%xmm7\n"
        " addq $128,%rsp\n"
        " popq %rax\n popq %r9\n popq %r8\n popq %rcx\n popq %rdx\n popq %rsi\n popq %rdi\n"
        " .cfi_adjust_cfa_offset -184\n"
        " jmpq *%r11\n"
        " .cfi_endproc\n"
        ".size tembrixLazyTrampoline,.-tembrixLazyTrampoline\n"
        ".popsection\n");
