// placeholder until the simulated devices are written
