# systemd-analyze verify on the service's unit, pointed at the built program (verify checks
# that ExecStart is executable). Any complaint fails: the unit must verify clean. Nothing is
# started.
file(READ ${UNIDADE} texto)
string(REPLACE "/usr/bin/balvira-service" "${PROGRAMA}" texto "${texto}")
file(MAKE_DIRECTORY ${PASTA})
file(WRITE ${PASTA}/balvira-service.service "${texto}")
execute_process(COMMAND ${ANALISE} verify ${PASTA}/balvira-service.service
                RESULT_VARIABLE rc OUTPUT_VARIABLE saida ERROR_VARIABLE erros)
if(NOT rc EQUAL 0 OR NOT "${saida}${erros}" STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify (${rc}):\n${saida}${erros}")
endif()
