"""What arraysrc-embed and its rules agree on. Generated from src/embed/contract.def; do not edit."""

CONTRACT = {
    "keywords": "_Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64 _Generic _Imaginary _Noreturn _Static_assert _Thread_local alignas alignof and and_eq asm atomic_cancel atomic_commit atomic_noexcept auto bitand bitor bool break case catch char char16_t char32_t char8_t class co_await co_return co_yield compl concept const const_cast consteval constexpr constinit continue decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public reflexpr register reinterpret_cast requires restrict return short signed sizeof static static_assert static_cast struct switch synchronized template this thread_local throw true try typedef typeid typename typeof typeof_unqual union unsigned using virtual void volatile wchar_t while xor xor_eq",
    "largest_alignment": "4096",
    "alignment_rule": "is no power of two from 1 to 4096",
    "section_characters": "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._$,",
    "section_rule": "may hold only letters, digits, '.', '_', '$' and ','",
    "bytes_suffix": ".arraysrc-bytes.inc",
    "array_suffix": ".arraysrc-array.inc",
    "data_source_suffix": ".arraysrc-data",
    "object_suffix": ".arraysrc-bytes.obj",
}
