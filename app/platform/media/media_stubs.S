// The app's own entries to the media libraries (GStreamer and GObject): one stub per function in
// media_functions.inc, hidden, so that the app's calls bind to them and libApp needs none of
// those libraries when it loads. A stub jumps through its slot; an empty slot (the first call)
// goes to tarn_media_resolve_and_jump, which loads the libraries, fills every slot and goes on
// into the function with the caller's registers as they were (variadic calls included).
// x86-64 System V only; other targets link the libraries directly.

        .text

// A stub: the slot's address, or the resolver with the stub's index in %r11 (no argument
// register is touched).
#define TARN_MEDIA_FUNCTION(lib, name) TARN_STUB(name, __COUNTER__)
#define TARN_STUB(name, index)                                  \
        .globl name;                                            \
        .hidden name;                                           \
        .type name, @function;                                  \
        .p2align 4;                                             \
name:                                                           \
        .cfi_startproc;                                         \
        endbr64;                                                \
        movq tarn_media_slots+8*(index)(%rip), %r11;            \
        testq %r11, %r11;                                       \
        jz 1f;                                                  \
        jmp *%r11;                                              \
1:      movl $(index), %r11d;                                   \
        jmp tarn_media_resolve_and_jump;                        \
        .cfi_endproc;                                           \
        .size name, .-name;

#include "app/platform/media/media_functions.inc"

// Saves the argument registers (%rax holds a variadic call's count of vector registers),
// resolves, restores them and jumps to the function of index %r11. On entry %rsp is 8 off a
// 16-byte boundary (the caller's return address); 8 pushes and 136 bytes bring it onto one.
        .p2align 4
        .type tarn_media_resolve_and_jump, @function
tarn_media_resolve_and_jump:
        .cfi_startproc
        pushq %rdi
        .cfi_adjust_cfa_offset 8
        pushq %rsi
        .cfi_adjust_cfa_offset 8
        pushq %rdx
        .cfi_adjust_cfa_offset 8
        pushq %rcx
        .cfi_adjust_cfa_offset 8
        pushq %r8
        .cfi_adjust_cfa_offset 8
        pushq %r9
        .cfi_adjust_cfa_offset 8
        pushq %rax
        .cfi_adjust_cfa_offset 8
        pushq %r11
        .cfi_adjust_cfa_offset 8
        subq $136, %rsp
        .cfi_adjust_cfa_offset 136
        movdqu %xmm0, 0(%rsp)
        movdqu %xmm1, 16(%rsp)
        movdqu %xmm2, 32(%rsp)
        movdqu %xmm3, 48(%rsp)
        movdqu %xmm4, 64(%rsp)
        movdqu %xmm5, 80(%rsp)
        movdqu %xmm6, 96(%rsp)
        movdqu %xmm7, 112(%rsp)
        movl %r11d, %edi
        call tarn_media_resolve
        movq %rax, 128(%rsp)
        movdqu 0(%rsp), %xmm0
        movdqu 16(%rsp), %xmm1
        movdqu 32(%rsp), %xmm2
        movdqu 48(%rsp), %xmm3
        movdqu 64(%rsp), %xmm4
        movdqu 80(%rsp), %xmm5
        movdqu 96(%rsp), %xmm6
        movdqu 112(%rsp), %xmm7
        movq 128(%rsp), %r11
        addq $144, %rsp
        .cfi_adjust_cfa_offset -144
        popq %rax
        .cfi_adjust_cfa_offset -8
        popq %r9
        .cfi_adjust_cfa_offset -8
        popq %r8
        .cfi_adjust_cfa_offset -8
        popq %rcx
        .cfi_adjust_cfa_offset -8
        popq %rdx
        .cfi_adjust_cfa_offset -8
        popq %rsi
        .cfi_adjust_cfa_offset -8
        popq %rdi
        .cfi_adjust_cfa_offset -8
        jmp *%r11
        .cfi_endproc
        .size tarn_media_resolve_and_jump, .-tarn_media_resolve_and_jump

        .section .note.GNU-stack, "", @progbits
