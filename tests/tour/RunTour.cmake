# Script of the corvo_tour_renders test: TOUR is the executable, OUT a scratch folder. The tour
# fails by itself on a screen that does not come or a blank picture.
# The tour's temporary files go to a folder of its own, which it must leave empty.
set(tmp "${OUT}-tmp")
file(REMOVE_RECURSE "${OUT}" "${tmp}")
file(MAKE_DIRECTORY "${tmp}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${tmp}" "${TOUR}" "${OUT}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB leftovers "${tmp}/*")
list(FILTER leftovers EXCLUDE REGEX "/runtime-[^/]*$")   # Qt's runtime folder when the system gives none
file(REMOVE_RECURSE "${tmp}")
if(leftovers)
  message(SEND_ERROR "corvo-tour left its temporary files behind: ${leftovers}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "corvo-tour failed (${result}):\n${out}\n${err}")
endif()
if(leftovers)
  message(FATAL_ERROR "corvo-tour left its temporary files behind")
endif()
foreach(name IN ITEMS
    01-no-device 03-device-photo-page 04-chooser-one-device 05-chooser-two-devices 06-eject-question
    07-switched-device 08-import-page 09-convert-page 10-photo-junk-page 11-destination-popup 12-menu
    13-about 14-update-waiting 15-update-up-to-date 16-update-new-release 17-update-cannot-check
    18-close-question 19-unlock-alert 20-no-device-again)
  set(file "${OUT}/${name}.png")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing ${name}.png\n${err}")
  endif()
  file(SIZE "${file}" size)
  if(size LESS 1000)
    message(FATAL_ERROR "${name}.png is too small to hold the screen")
  endif()
endforeach()
message(STATUS "corvo-tour wrote its pictures into ${OUT}")
