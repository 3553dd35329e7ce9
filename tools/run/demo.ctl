; The control file of the scripted run (tools/run.sh --script tools/run/demo.ctl): lines of
; the control language, run one after the other once the server has started.
waitinfo 3000 KORV: the control file tools/run/demo.ctl runs
exit
