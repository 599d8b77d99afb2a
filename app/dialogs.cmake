# The dialog program `pellorin` and its classes, on the Qt framework layer.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_package(Fontconfig REQUIRED)

add_library(app_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConverterApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConverterDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTestDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontFaceLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SjisTextControls.cpp)
target_include_directories(app_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(app_dialogs PUBLIC app framework_qt Fontconfig::Fontconfig)

add_executable(pellorin ${CMAKE_CURRENT_LIST_DIR}/main_pellorin.cpp)
target_link_libraries(pellorin PRIVATE app_dialogs)

# The icon group as PNG files for the desktop's icon theme, drawn from the
# same pictures that the window icon uses.
add_executable(pellorin_icon_png ${CMAKE_CURRENT_LIST_DIR}/tools/IconPng.cpp)
target_link_libraries(pellorin_icon_png PRIVATE res Qt6::Gui)
set(icon_png_dir ${PROJECT_BINARY_DIR}/icons)
set(icon_sizes 16 32 48)
set(icon_pngs)
foreach(size ${icon_sizes})
  list(APPEND icon_pngs ${icon_png_dir}/pellorin-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_png_dir}
  COMMAND pellorin_icon_png ${icon_png_dir}
  DEPENDS pellorin_icon_png
  COMMENT "Drawing the icon as PNG files")
add_custom_target(pellorin_icons ALL DEPENDS ${icon_pngs})

# Screenshots of both dialogs from real windows (run by scripts/screenshots).
add_executable(pellorin_screenshot ${CMAKE_CURRENT_LIST_DIR}/tools/Screenshot.cpp)
target_link_libraries(pellorin_screenshot PRIVATE app_dialogs)

install(TARGETS pellorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Every text of the dialogs is Japanese: the dialog needs a Japanese font at
# run time, IPA Gothic (Debian: fonts-ipafont-gothic), which a package of
# pellorin must depend on. Without one the dialog says so on standard error.
install(CODE "message(STATUS \"pellorin needs a Japanese font at run time: IPA Gothic (fonts-ipafont-gothic)\")")
install(FILES ${PROJECT_SOURCE_DIR}/res/pellorin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${icon_sizes})
  install(FILES ${icon_png_dir}/pellorin-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pellorin.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/pellorin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/res/${PELLORIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# A conversion through the dialog, offscreen, for scripts/bench-convert.
if(PELLORIN_BENCHMARKS)
  add_executable(bench_dialog_convert ${PROJECT_SOURCE_DIR}/bench/dialog_convert.cpp)
  target_link_libraries(bench_dialog_convert PRIVATE app_dialogs)
  set_target_properties(bench_dialog_convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
