# End-to-end runs of the real program against the exchange simulator, written in Python (Debian's
# python3, standard library only) on the driver in scripts/simdrive.
set(endtoend_dir ${CMAKE_CURRENT_LIST_DIR})
set(endtoend_python /usr/bin/python3)

# The driver's own pieces, with small stand-in programs.
add_test(NAME endtoend.driver COMMAND ${endtoend_python} ${endtoend_dir}/driver_test.py)
set_tests_properties(endtoend.driver PROPERTIES TIMEOUT 60)

# Each exchange the simulator stands in for, command by command and under the fault flag. An
# exchange without a stand-in is reported as skipped.
if(TARGET dipharvester-sim)
  # The long runs under the fault flag count sells rather than exercise new code, so the
  # sanitizer build runs the commands only.
  set(endtoend_cases commands faults)
  if(DIPHARVESTER_ASAN)
    set(endtoend_cases commands)
  endif()
  foreach(exchange Bitstamp CEX.IO Bittrex GDAX)
    foreach(case ${endtoend_cases})
      set(test endtoend.${exchange}.${case})
      add_test(NAME ${test}
        COMMAND ${endtoend_python} ${endtoend_dir}/strategy_test.py
          --sim $<TARGET_FILE:dipharvester-sim> --bot $<TARGET_FILE:dipharvester>
          --exchange ${exchange} --case ${case})
      # The command tests start a simulator each, so that none depends on another's leftovers,
      # and run the sell loop twice: on a loaded machine they need more than two minutes.
      set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
      # Every case checks the outputs of the 2018 protocols, which the simulator and the bot
      # both read from this variable.
      set_tests_properties(${test} PROPERTIES ENVIRONMENT DIPHARVESTER_API=2018)
      # These runs take longest (seconds of the sell loop's passes each): a high cost makes ctest
      # start them first, beside the short tests, instead of last and alone.
      if(case STREQUAL "faults")
        set_tests_properties(${test} PROPERTIES COST 1000)
      else()
        set_tests_properties(${test} PROPERTIES COST 100)
      endif()
    endforeach()
  endforeach()
  # Once more under today's protocol, which bot and simulator then speak, on the exchanges whose
  # stand-ins speak it: their commands, and GDAX's and CEX.IO's loops under the fault flag
  # (outside the sanitizer build, as above).
  set(endtoend_current Bitstamp:commands GDAX:commands GDAX:faults CEX.IO:commands CEX.IO:faults)
  if(DIPHARVESTER_ASAN)
    list(REMOVE_ITEM endtoend_current GDAX:faults CEX.IO:faults)
  endif()
  foreach(run ${endtoend_current})
    string(REPLACE ":" ";" parts ${run})
    list(GET parts 0 exchange)
    list(GET parts 1 case)
    set(test endtoend.${exchange}.${case}.current)
    add_test(NAME ${test}
      COMMAND ${endtoend_python} ${endtoend_dir}/strategy_test.py
        --sim $<TARGET_FILE:dipharvester-sim> --bot $<TARGET_FILE:dipharvester>
        --exchange ${exchange} --case ${case})
    set_tests_properties(${test} PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 300 ENVIRONMENT DIPHARVESTER_API=current)
    if(case STREQUAL "faults")
      set_tests_properties(${test} PROPERTIES COST 1000)
    else()
      set_tests_properties(${test} PROPERTIES COST 100)
    endif()
  endforeach()
endif()
