"""Drives the real dipharvester program against the exchange simulator dipharvester-sim.

simulator: starts dipharvester-sim and reads what it prints (exports, credentials, events).
terminal:  runs one dipharvester command under a pseudo-terminal and types at its prompts.
control:   the simulator's control server (GET /state, POST /price).
records:   counts orders, fills and sells from GET /state and checks every fill was sold once.
demo:      the scenario that scripts/demo runs.
"""
