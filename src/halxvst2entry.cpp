int halxVst2Placeholder = 0;
