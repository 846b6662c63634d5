# Debian's hardening flags in every optimised build (fortified functions need optimisation):
# checked buffer functions, a stack protector for functions with arrays, and relocations made
# read-only and bound at start.
# The desktop build's alone: emscripten has no stack guard and WebAssembly no relocations.
foreach(flag -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
add_link_options($<$<NOT:$<CONFIG:Debug>>:LINKER:-z,relro,-z,now>)

