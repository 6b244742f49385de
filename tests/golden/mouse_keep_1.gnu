if(exists("MOUSE_X")) if(exists("mouse_x_b")) mouse_x_a=mouse_x_b;else mouse_x_a=0;
if(exists("MOUSE_X")) mouse_x_b = MOUSE_X;
if(exists("MOUSE_X")) if(exists("mouse_y_b")) mouse_y_a=mouse_y_b;else mouse_y_a=0;
if(exists("MOUSE_X")) mouse_y_b = MOUSE_Y
if(exists("MOUSE_X")) print "(",mouse_x_a,mouse_y_a,")"
if(exists("MOUSE_X")) print "(",mouse_x_b,mouse_y_b,")"
if(exists("MOUSE_X")) print "(",mouse_x_a,mouse_y_a,")"
if(exists("MOUSE_X")) print "(",mouse_x_b,mouse_y_b,")"
if(exists("MOUSE_X")==0)  print "MOUSE_X not defined, please click on the graph";
if(exists("MOUSE_X2")) if(exists("mouse_x2_b")) mouse_x2_a=mouse_x2_b;else mouse_x2_a=0;
if(exists("MOUSE_X2")) mouse_x2_b = MOUSE_X2;
if(exists("MOUSE_X2")) if(exists("mouse_y2_b")) mouse_y2_a=mouse_y2_b;else mouse_y2_a=0;
if(exists("MOUSE_X2")) mouse_y2_b = MOUSE_Y2
if(exists("MOUSE_X2")) print "(",mouse_x2_a,mouse_y2_a,")"
if(exists("MOUSE_X2")) print "(",mouse_x2_b,mouse_y2_b,")"
