/* QEMU's mps2-an385: code and read-only data in the 4 MiB at 0 (the flash
   of this example), the rest in the RAM at 0x20000000. QEMU loads every
   section where it lies, so .data needs no copy at reset here. */
MEMORY {
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 4M
  RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}
ENTRY(_start)
SECTIONS {
  .text : {
    KEEP(*(.vectors))
    *(.text .text.*)
    *(.rodata .rodata.*)
    KEEP(*(.init)) KEEP(*(.fini))
    KEEP(*(.preinit_array)) KEEP(*(.init_array*)) KEEP(*(.fini_array*))
    *(.eh_frame)
  } > FLASH
  .ARM.exidx : { *(.ARM.exidx* .gnu.linkonce.armexidx.*) } > FLASH
  .data : { *(.data .data.*) } > RAM
  .bss (NOLOAD) : {
    __bss_start__ = .;
    *(.bss .bss.* COMMON)
    __bss_end__ = .;
  } > RAM
  end = .;
  __end__ = .;
  __stack = ORIGIN(RAM) + LENGTH(RAM);
}
