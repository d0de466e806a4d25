# The Overview's rebuild on every refresh while it is open, and its search as the user types.
if(TARGET VarandelEngineTestPlatform)
  varandel_bench(varandel_overview_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverviewBench.cpp
    DEPS VarandelApp VarandelEngineTestPlatform GTest::gtest)
endif()
