# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra)

if(ZORV_SANITIZE)
  string(REPLACE ";" "," _zorv_sanitizers "${ZORV_SANITIZE}")
  add_compile_options(-fsanitize=${_zorv_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_zorv_sanitizers})
endif()
