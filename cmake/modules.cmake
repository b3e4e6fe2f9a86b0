# One static library per directory of the tree. Sources are the *.cpp files of the
# directory (and of the SUBDIRS given); tests are the *.cpp files of its tests/ folders,
# built into one GoogleTest executable per library.
#
#   ostrel_module(<target> [SUBDIRS dir...] [DEPS lib...] [TEST_DEPS lib...])
function(ostrel_module target)
  cmake_parse_arguments(M "" "" "SUBDIRS;DEPS;TEST_DEPS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS M_SUBDIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()

  set(srcs)
  set(tests)
  foreach(d IN LISTS dirs)
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    file(GLOB t CONFIGURE_DEPENDS ${d}/tests/*.cpp)
    list(APPEND srcs ${s})
    list(APPEND tests ${t})
  endforeach()

  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()

  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gtest_main pthread)
    target_compile_definitions(${target}_tests PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
  endif()
endfunction()
