/* int32_t StackDrift(void* function, const uint32_t* arguments, int32_t count,
                      int32_t* result)
   Calls a 32-bit export with count 4-byte arguments pushed last to first, as
   a host does, and answers how many bytes the stack pointer is off from where
   it was before the pushes: 0 when the export removed exactly its arguments. */
    .text
    .globl _StackDrift
_StackDrift:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %ebx            /* before the pushes; callee-saved */
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl 20(%ebp), %edx
    movl %eax, (%edx)
    movl %ebx, %eax
    subl %esp, %eax
    movl %ebx, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
