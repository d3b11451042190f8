# vm_console_program(target): link options for the programs that are started
# once per message or run for days (msgpost, QX-sysmsg, QX-tsend).
#
# The win32 build links every program statically already (mingw-i686.cmake).
# Natively, loading and relocating the shared C++ runtime is most of a
# one-message msgpost run and a third of the agent's idle resident memory,
# so these programs carry libstdc++ and libgcc in themselves; only the C
# library stays shared. The sanitizer and fuzz builds keep the shared
# runtime their instrumentation expects.
function(vm_console_program target)
  if(NOT CMAKE_CROSSCOMPILING AND NOT VM_SANITIZE AND NOT VM_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
